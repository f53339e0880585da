// The loader the backends share (see music_objects.h).
#include "music_objects.h"

namespace qzplat {

// The path is stored as UTF-8; a path that does not fit the buffer fails to convert and the old
// directory stays.
HRESULT SegmentLoader::SetSearchDirectory(REFGUID, WCHAR* path, BOOL)
{
    char dir[4 * MAX_PATH];
    if (path == nullptr || WideCharToMultiByte(CP_ACP, 0, path, -1, dir, sizeof dir, nullptr, nullptr) == 0)
        return E_INVALIDARG;
    dir_ = dir;
    return S_OK;
}

// Each successful call adds a reference for the caller on top of the one the cache keeps. The
// cache key is the native file name, so names that convert alike share one segment; a failed load
// is not cached, so a later call tries again.
HRESULT SegmentLoader::LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* fileName, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (classId != CLSID_DirectMusicSegment || iid != IID_IDirectMusicSegment8)
        return E_NOINTERFACE;
    const std::string file = WideFileToNative(dir_, fileName);
    LoadAsked(file);
    auto cached = cache_.find(file);
    if (cached == cache_.end()) {
        SegmentBase* segment = nullptr;
        if (const HRESULT hr = LoadSegment(file, &segment); FAILED(hr))
            return hr;
        cached = cache_.emplace(file, segment).first;
    }
    cached->second->AddRef();
    *object = static_cast<IDirectMusicSegment8*>(cached->second);
    return S_OK;
}

SegmentLoader::~SegmentLoader()
{
    for (auto& entry : cache_)
        entry.second->Release();
}

} // namespace qzplat
