#pragma once
// The GL entry points of the interface drawing. Mesa's libGL exports the core functions, so no loader is
// needed; calls stay within what OpenGL ES 3.0 also has.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
