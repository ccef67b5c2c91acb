// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/effects.h"

#include "gui/handler.h"

void GFade::draw(GHandler& h)
{
    GElement::draw(h);
    if (--framesLeft < 0 && !deleteQueued) {  // queued once, however often drawn after
        deleteQueued = true;
        h.deleteAfterFrame(this);
    }
}

void GVelocity::draw(GHandler& h)
{
    position += velocity;
    GElement::draw(h);
}
