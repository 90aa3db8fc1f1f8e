// Large buffers on transparent huge pages. A large reply is written into hundreds of megabytes of
// fresh memory three times over (the body, the decoded array, the output text), and where the
// first touch of every 4 KiB page takes a fault of its own, those faults cost more than all the
// decoding and formatting together. Backed by 2 MiB pages, such a buffer takes 512 times fewer.
// The advice is a hint that the kernel may ignore; where it is taken and free huge pages are
// short, the kernel may compact memory on the fault, which costs time but never changes a byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

/// Buffers smaller than this are left alone: they hold few whole huge pages, and they may lie in
/// the heap beside other data.
inline constexpr std::size_t kHugePageMinBytes = std::size_t{4} << 20;

/// The capacity to ask for so that a buffer of at least `bytes` fills whole huge pages: from
/// kHugePageMinBytes on, `bytes` rounded up so that the allocator's own mapping (the block and
/// the few bytes of header that malloc puts before it) is a multiple of 2 MiB. Recent kernels
/// place such a mapping on a 2 MiB boundary, so that no part of it is left to small pages.
/// Smaller sizes come back unchanged.
std::size_t huge_page_capacity(std::size_t bytes);

/// Asks the kernel to back the pages of [data, data + bytes) with transparent huge pages from
/// their first touch on, when the range holds at least kHugePageMinBytes; the partial pages at
/// both ends are included, as they belong to the same block. Only a hint: where the kernel offers
/// no huge pages, or refuses, nothing changes. Pages already touched stay as they are.
void advise_huge_pages(const void* data, std::size_t bytes);

/// A block of raw memory that may grow to hundreds of megabytes, for LargeArray. Small blocks come
/// from malloc. From kHugePageMinBytes on, a block is a mapping of its own, whole huge pages long,
/// advised for huge pages before its first touch, and it grows by remapping: its pages are moved
/// (or the mapping extended in place), never copied, so no byte of it is written twice.
struct GrowableBlock {
  void* data = nullptr;
  /// Usable bytes: at least what was asked for.
  std::size_t capacity = 0;
};

/// `block` (empty, or from an earlier call) grown to hold at least `bytes`, its first `used` bytes
/// kept. On failure throws std::bad_alloc and `block` stays as it was.
GrowableBlock grow_block(GrowableBlock block, std::size_t used, std::size_t bytes);
/// Gives back a block that grow_block returned (or an empty one).
void free_block(GrowableBlock block);

}  // namespace corvane
