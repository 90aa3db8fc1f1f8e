// Large buffers on transparent huge pages. A large reply is written into hundreds of megabytes of
// fresh memory three times over (the body, the decoded array, the output text), and where the
// first touch of every 4 KiB page takes a fault of its own, those faults cost more than all the
// decoding and formatting together. Backed by 2 MiB pages, such a buffer takes 512 times fewer.
// The advice is a hint that the kernel may ignore; where it is taken and free huge pages are
// short, the kernel may compact memory on the fault, which costs time but never changes a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

/// Buffers smaller than this are left alone: they hold few whole huge pages, and they may lie in
/// the heap beside other data.
inline constexpr std::size_t kHugePageMinBytes = std::size_t{4} << 20;

/// Makes room in `text` for at least `bytes` in all. From kHugePageMinBytes on, the room is
/// rounded up so that malloc's own mapping (the block and the few bytes of header it puts before
/// it) is a multiple of 2 MiB, which recent kernels place on a 2 MiB boundary, and the whole block
/// is advised for huge pages before anything is written to it. Only a hint: where the kernel
/// offers no huge pages, or refuses, the room is made all the same. Throws what reserve throws.
void reserve_on_huge_pages(std::string& text, std::size_t bytes);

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
