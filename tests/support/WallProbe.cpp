// Compiled as a file of platform/render, which stands on the engine only: the build of this file must fail.
#include "core/GameController.h"
