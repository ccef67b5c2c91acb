// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/world/entity.h"

#include <btBulletDynamicsCommon.h>

#include "assets/model.h"
#include "sim/convert.h"
#include "game/play/game.h"

// Keeps a drawn model in step with its entity: where there is a body, its pose overrides the
// entity's position at every update; without one, the position set on the entity is what the model
// gets.
void Entity::update(float) {}

bool Entity::isKind(int kind)
{
    return kind == 1;
}

EObject::EObject() : model(new GModel())
{
    gPlayState->addElement(model, 2, true);
}

EObject::EObject(GLuint vbo) : model(new GModel(vbo))
{
    model->uploaded = true;
    gPlayState->addElement(model, 2, true);
}

void EObject::update(float)
{
    if (body) {
        const btTransform& t = body->getWorldTransform();
        position = toGlm(t.getOrigin());
        model->orientation = toGlm(t.getRotation());
    }
    model->position = position;
}

void EObject::setPosition(const glm::vec3& p)
{
    position = p;
    if (body) {
        // The body must move too, or the next update would put the old place back.
        btTransform t = body->getWorldTransform();
        t.setOrigin(toBullet(p));
        body->setWorldTransform(t);
    }
    model->position = position;
}

bool EObject::isKind(int kind)
{
    return kind == 2 || Entity::isKind(kind);
}
