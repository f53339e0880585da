// File names as the game writes them ("image\title.png") turned into names this
// system opens ("image/title.png"). Shared by the game and both backends.
#pragma once

#include <cstdio>
#include <string>

inline std::string WinPathToNative(const char* name)
{
    std::string path = name != nullptr ? name : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// fopen for a game file name. Text mode and binary mode are the same here; text
// readers accept CR LF line ends themselves.
inline FILE* WinFileOpen(const char* name, const char* mode)
{
    return std::fopen(WinPathToNative(name).c_str(), mode);
}
