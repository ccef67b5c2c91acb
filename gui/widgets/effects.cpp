#include "gui/widgets/effects.h"

#include "gui/handler.h"

void GFade::draw(GHandler& h)
{
    GElement::draw(h);
    if (--framesLeft == -1)  // queued once, however often drawn after
        h.deleteAfterFrame(this);
}

void GVelocity::draw(GHandler& h)
{
    position += velocity;
    GElement::draw(h);
}
