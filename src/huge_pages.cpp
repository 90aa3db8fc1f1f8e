#include "huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace corvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// More than the allocator puts before a block in its own mapping.
constexpr std::size_t kBlockHeader = 64;

}  // namespace

std::size_t huge_page_capacity(std::size_t bytes) {
  if (bytes < kHugePageMinBytes || bytes > SIZE_MAX - 2 * kHugePage) return bytes;
  return (bytes + kBlockHeader + kHugePage - 1) / kHugePage * kHugePage - kBlockHeader;
}

void advise_huge_pages(const void* data, std::size_t bytes) {
  if (bytes < kHugePageMinBytes) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) / page * page;
  (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

GrowableBlock grow_block(GrowableBlock block, std::size_t used, std::size_t bytes) {
  if (bytes < kHugePageMinBytes) {
    void* p = std::realloc(block.data, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return {p, bytes};
  }
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (block.capacity >= kHugePageMinBytes) {
    void* p = ::mremap(block.data, block.capacity, length, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return {p, length};
  }
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  (void)::madvise(p, length, MADV_HUGEPAGE);
  if (used != 0) std::memcpy(p, block.data, used);
  std::free(block.data);
  return {p, length};
}

void free_block(GrowableBlock block) {
  // A mapping is never smaller than kHugePageMinBytes, a malloc block always is.
  if (block.capacity >= kHugePageMinBytes) {
    ::munmap(block.data, block.capacity);
  } else {
    std::free(block.data);
  }
}

}  // namespace corvane
