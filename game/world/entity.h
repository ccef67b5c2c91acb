// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Entities: game objects the play state asks once per step to synchronise.
// An EObject pairs a drawn model with at most one rigid body and copies the
// body's pose onto the model, so what is drawn follows the simulation.
#include <GL/glew.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class GModel;
class btRigidBody;

class Entity {
public:
    virtual ~Entity() = default;
    virtual void update(float dt);
    virtual bool isKind(int kind);  // 1: any entity
};

class EObject : public Entity {
public:
    // Both add the model to layer 2 of gPlayState, which owns it from then on.
    EObject();                     // a model with its own buffer
    explicit EObject(GLuint vbo);  // a model drawing an existing, filled buffer
    ~EObject() override = default; // the model stays with the state, the body with the world

    // Follows the body (position into the entity, rotation into the model),
    // then puts the entity's position on the model.
    void update(float dt) override;
    // Moves the entity, and the body's origin keeping its rotation.
    void setPosition(const glm::vec3& p);
    bool isKind(int kind) override;  // 1 and 2

    glm::vec3 position{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    GModel* model = nullptr;
    btRigidBody* body = nullptr;
};
