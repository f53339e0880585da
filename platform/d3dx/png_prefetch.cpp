// The picture prefetch worker: the files a program names are read and decoded
// in order on one thread; a loader that asks for one takes its result, waits
// for the one the worker is busy with, or reads a file the worker has not
// reached yet itself (so the two never wait for each other's queue).
#include "image_prefetch.h"
#include "png_decode.h"
#include "winpath.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace pngdec {

bool PngLoadFile(const char* name, Image* out)
{
    std::vector<uint8_t> bytes;
    return name != nullptr && PngReadFile(name, &bytes) && PngDecode(bytes.data(), bytes.size(), out);
}

} // namespace pngdec

#ifdef __EMSCRIPTEN__

// No threads in the page: every loader reads its own file.
void ImagePrefetchStart(const char* const*, size_t) {}
void ImagePrefetchFinish() {}
void ImagePrefetchStop() {}
size_t ImagePrefetchServed() { return 0; }

namespace pngdec {
bool PngTakePrefetched(const char*, Image*, bool*) { return false; }
} // namespace pngdec

#else

namespace {

struct Entry {
    enum State { Waiting, Working, Done, Taken };
    std::string name;
    // The file the name stood for when the worker read it: a loader whose name
    // now means another file (the language folder changed) reads it itself.
    std::string native;
    State state = Waiting;
    bool ok = false;
    pngdec::Image image;
};

class Prefetch {
public:
    ~Prefetch() { Stop(); }

    void Start(const char* const* names, size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (size_t i = 0; i < count; ++i)
            if (names[i] != nullptr)
                entries_.push_back(Entry{names[i], {}, Entry::Waiting, false, {}});
        if (running_)
            return;
        // A worker that ran out of names has ended; a new one takes the rest.
        if (worker_.joinable()) {
            lock.unlock();
            worker_.join();
            lock.lock();
        }
        stop_ = false;
        running_ = true;
        worker_ = std::thread([this] { Work(); });
    }

    void Finish()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !running_; });
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        if (worker_.joinable())
            worker_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        served_ = 0;
    }

    bool Take(const char* name, pngdec::Image* out, bool* ok)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Entry* e = nullptr;
        for (Entry& candidate : entries_)
            if (candidate.state != Entry::Taken && candidate.name == name) {
                e = &candidate;
                break;
            }
        if (e == nullptr)
            return false;
        if (e->state == Entry::Waiting) {
            // Not reached yet: the loader is quicker reading it than waiting.
            e->state = Entry::Taken;
            return false;
        }
        // A deque keeps e where it is while others are added.
        done_.wait(lock, [e] { return e->state == Entry::Done; });
        e->state = Entry::Taken;
        if (e->native != WinPathToNative(name)) {
            e->image = {};
            return false;
        }
        *ok = e->ok;
        *out = std::move(e->image);
        e->image = {};
        ++served_;
        return true;
    }

    size_t Served()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return served_;
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            size_t next = 0;
            while (next < entries_.size() && entries_[next].state != Entry::Waiting)
                ++next;
            if (stop_ || next == entries_.size())
                break;
            entries_[next].state = Entry::Working;
            const std::string name = entries_[next].name;
            lock.unlock();
            pngdec::Image image;
            const std::string native = WinPathToNative(name.c_str());
            const bool ok = pngdec::PngLoadFile(name.c_str(), &image);
            lock.lock();
            Entry& e = entries_[next];
            e.native = native;
            e.ok = ok;
            e.image = std::move(image);
            e.state = Entry::Done;
            done_.notify_all();
        }
        running_ = false;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    // Start, Stop and the loaders run on one thread; the worker is the other.
    std::deque<Entry> entries_;
    std::thread worker_;
    bool running_ = false, stop_ = false;
    size_t served_ = 0;
};

Prefetch& TheWorker()
{
    static Prefetch worker;
    return worker;
}

} // namespace

void ImagePrefetchStart(const char* const* names, size_t count) { TheWorker().Start(names, count); }
void ImagePrefetchFinish() { TheWorker().Finish(); }
void ImagePrefetchStop() { TheWorker().Stop(); }
size_t ImagePrefetchServed() { return TheWorker().Served(); }

namespace pngdec {

bool PngTakePrefetched(const char* name, Image* out, bool* ok)
{
    return name != nullptr && TheWorker().Take(name, out, ok);
}

} // namespace pngdec

#endif
