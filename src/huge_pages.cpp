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

// `bytes` rounded up to whole huge pages.
std::size_t whole_huge_pages(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Asks for huge pages on the pages of [data, data + bytes), the partial pages at both ends
// included, as they belong to the same block.
void advise_huge_pages(const void* data, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) / page * page;
  (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void reserve_on_huge_pages(std::string& text, std::size_t bytes) {
  if (bytes < kHugePageMinBytes) {
    text.reserve(bytes);
    return;
  }
  text.reserve(whole_huge_pages(bytes + kBlockHeader) - kBlockHeader);
  advise_huge_pages(text.data(), text.capacity());
}

GrowableBlock grow_block(GrowableBlock block, std::size_t used, std::size_t bytes) {
  if (bytes < kHugePageMinBytes) {
    void* p = std::realloc(block.data, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return {p, bytes};
  }
  const std::size_t length = whole_huge_pages(bytes);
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
