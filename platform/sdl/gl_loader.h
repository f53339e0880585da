// OpenGL entry points, loaded through SDL once a context exists. Only what the
// renderer calls; add a line to QZ_GL_FUNCTIONS to use another.
#pragma once

#include <SDL_opengl.h>

// name, type of the pointer (SDL_opengl_glext.h's PFN...PROC typedefs or our own)
#define QZ_GL_FUNCTIONS(X)                                                        \
    X(glGetString, PFNQZGLGETSTRINGPROC)                                          \
    X(glGetIntegerv, PFNQZGLGETINTEGERVPROC)                                      \
    X(glGetBooleanv, PFNQZGLGETBOOLEANVPROC)                                      \
    X(glGetError, PFNQZGLGETERRORPROC)                                            \
    X(glEnable, PFNQZGLENABLEPROC)                                                \
    X(glDisable, PFNQZGLDISABLEPROC)                                              \
    X(glViewport, PFNQZGLVIEWPORTPROC)                                            \
    X(glScissor, PFNQZGLSCISSORPROC)                                              \
    X(glClearColor, PFNQZGLCLEARCOLORPROC)                                        \
    X(glClear, PFNQZGLCLEARPROC)                                                  \
    X(glDepthMask, PFNQZGLDEPTHMASKPROC)                                          \
    X(glColorMask, PFNQZGLCOLORMASKPROC)                                          \
    X(glFinish, PFNQZGLFINISHPROC)                                                \
    X(glPixelStorei, PFNQZGLPIXELSTOREIPROC)                                      \
    X(glReadPixels, PFNQZGLREADPIXELSPROC)                                        \
    X(glGenTextures, PFNQZGLGENTEXTURESPROC)                                      \
    X(glDeleteTextures, PFNQZGLDELETETEXTURESPROC)                                \
    X(glBindTexture, PFNQZGLBINDTEXTUREPROC)                                      \
    X(glTexImage2D, PFNQZGLTEXIMAGE2DPROC)                                        \
    X(glTexSubImage2D, PFNQZGLTEXSUBIMAGE2DPROC)                                  \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                          \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                    \
    X(glTexParameteri, PFNQZGLTEXPARAMETERIPROC)                                  \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                          \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                  \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                              \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                        \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                              \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                        \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                                \
    X(glBlendFunc, PFNQZGLBLENDFUNCPROC)                                          \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                    \
    X(glCullFace, PFNQZGLCULLFACEPROC)                                            \
    X(glDrawArrays, PFNQZGLDRAWARRAYSPROC)                                        \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                    \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                      \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                      \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                    \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                        \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                              \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                      \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                    \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                      \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                          \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                        \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                      \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                            \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                    \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                          \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                          \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                            \
    X(glUniform3i, PFNGLUNIFORM3IPROC)                                            \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                          \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                    \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                          \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                          \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                          \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                        \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)

// The typedefs below describe the OpenGL 1.0 and 1.1 functions in the list; the list's other
// entries use the glext PFNGL typedefs. They must stay above the first expansion of
// QZ_GL_FUNCTIONS, because the macro names them and only expands where it is used. APIENTRYP
// carries the platform's calling convention, so calls through the pointer match the driver. Load
// casts without checking, so each signature must match GL's own exactly. glGetString gives a
// null-terminated GLubyte string, such as the GL_RENDERER name.
typedef const GLubyte*(APIENTRYP PFNQZGLGETSTRINGPROC)(GLenum);
// Writes as many values as pname has, so the array must be large enough: GL_VIEWPORT writes four,
// for example.
typedef void(APIENTRYP PFNQZGLGETINTEGERVPROC)(GLenum, GLint*);
typedef void(APIENTRYP PFNQZGLGETBOOLEANVPROC)(GLenum, GLboolean*);
// Returns one recorded error and clears it. Calling until GL_NO_ERROR empties every flag.
typedef GLenum(APIENTRYP PFNQZGLGETERRORPROC)(void);
typedef void(APIENTRYP PFNQZGLENABLEPROC)(GLenum);
typedef void(APIENTRYP PFNQZGLDISABLEPROC)(GLenum);
// Both take a lower-left origin in window pixels. The scissor box only applies while
// GL_SCISSOR_TEST is enabled.
typedef void(APIENTRYP PFNQZGLVIEWPORTPROC)(GLint, GLint, GLsizei, GLsizei);
typedef void(APIENTRYP PFNQZGLSCISSORPROC)(GLint, GLint, GLsizei, GLsizei);
// Components are clamped to 0..1 and used by later glClear calls with GL_COLOR_BUFFER_BIT.
typedef void(APIENTRYP PFNQZGLCLEARCOLORPROC)(GLfloat, GLfloat, GLfloat, GLfloat);
// The mask is an OR of buffer bits, such as GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT.
typedef void(APIENTRYP PFNQZGLCLEARPROC)(GLbitfield);
typedef void(APIENTRYP PFNQZGLDEPTHMASKPROC)(GLboolean);
typedef void(APIENTRYP PFNQZGLCOLORMASKPROC)(GLboolean, GLboolean, GLboolean, GLboolean);
// Blocks until every earlier command has completed.
typedef void(APIENTRYP PFNQZGLFINISHPROC)(void);
// Alignment settings change row sizes. With GL_PACK_ALIGNMENT 4, a 3-pixel RGB row of 9 bytes is
// padded to 12.
typedef void(APIENTRYP PFNQZGLPIXELSTOREIPROC)(GLenum, GLint);
// The last argument is the caller's buffer. It needs width × height pixels in the given format and
// type: 640 × 480 RGBA bytes is 1,228,800 bytes.
typedef void(APIENTRYP PFNQZGLREADPIXELSPROC)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
typedef void(APIENTRYP PFNQZGLGENTEXTURESPROC)(GLsizei, GLuint*);
// Names that are zero or unknown are ignored.
typedef void(APIENTRYP PFNQZGLDELETETEXTURESPROC)(GLsizei, const GLuint*);
typedef void(APIENTRYP PFNQZGLBINDTEXTUREPROC)(GLenum, GLuint);
// The internal format is a GLint in GL's signature. A null data pointer allocates the level
// without uploading anything.
typedef void(APIENTRYP PFNQZGLTEXIMAGE2DPROC)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                              const void*);
// Writes into a level that already exists. Offset plus size must lie inside it.
typedef void(APIENTRYP PFNQZGLTEXSUBIMAGE2DPROC)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                                 const void*);
typedef void(APIENTRYP PFNQZGLTEXPARAMETERIPROC)(GLenum, GLenum, GLint);
typedef void(APIENTRYP PFNQZGLBLENDFUNCPROC)(GLenum, GLenum);
// Only has effect while GL_CULL_FACE is enabled.
typedef void(APIENTRYP PFNQZGLCULLFACEPROC)(GLenum);
// Draws count vertices from index first of the enabled attribute arrays.
typedef void(APIENTRYP PFNQZGLDRAWARRAYSPROC)(GLenum, GLint, GLsizei);

namespace gl {
// Every including file sees the pointers as gl::name. Calls must be written that way, or made
// inside namespace gl, to go through them. An unqualified name elsewhere names the global
// declaration from the GL headers instead.
#define QZ_GL_DECLARE(name, type) extern type name;
QZ_GL_FUNCTIONS(QZ_GL_DECLARE)
#undef QZ_GL_DECLARE

// Loads every entry point of the current context; false names the first missing.
bool Load(const char** missing);
} // namespace gl
