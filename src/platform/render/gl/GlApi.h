#pragma once
// Mesa's libGL exports every core entry point, so the prototypes are all we need: no loader.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
