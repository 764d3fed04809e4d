#include "foundation/platform.h"

namespace found {
namespace {
Platform gPlatform;
thread_local FileSystem* tThreadFiles = nullptr;
}

Platform& CurrentPlatform() { return gPlatform; }

void SetCurrentPlatform(const Platform& platform) { gPlatform = platform; }

FileSystem& ThreadFiles() { return tThreadFiles ? *tThreadFiles : *gPlatform.files; }

ThreadFileSystemScope::ThreadFileSystemScope(FileSystem* files) : previous_(tThreadFiles) { tThreadFiles = files; }

ThreadFileSystemScope::~ThreadFileSystemScope() { tThreadFiles = previous_; }

}  // namespace found
