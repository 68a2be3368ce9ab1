#pragma once
// An authored asset that prepares its derived data once, when the scene's initialiser asks it to.
class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Init() = 0;
};
