// Loading of the OpenGL entry points through SDL.
#include "gl_loader.h"

#include <SDL.h>

namespace gl {
// One global pointer per listed entry point, null until Load sets it. These are the definitions
// behind the header's extern declarations.
#define QZ_GL_DEFINE(name, type) type name = nullptr;
QZ_GL_FUNCTIONS(QZ_GL_DEFINE)
#undef QZ_GL_DEFINE

bool Load(const char** missing)
{
// Stops at the first name SDL cannot resolve and reports it through missing, if one is given.
// Pointers resolved before it keep their values.
#define QZ_GL_LOAD(fn, type)                                               \
    fn = reinterpret_cast<type>(SDL_GL_GetProcAddress(#fn));             \
    if (fn == nullptr) {                                                   \
        if (missing != nullptr)                                            \
            *missing = #fn;                                                \
        return false;                                                      \
    }
    QZ_GL_FUNCTIONS(QZ_GL_LOAD)
#undef QZ_GL_LOAD
    return true;
}
} // namespace gl
