// The store of the fields a document reads from stored data. They lie together in
// blocks of memory that the document fills one after another: one allocation serves
// many fields, and the last field of a block to go gives the block back, instead of
// a heap block made and given back for every field. Every field, stored or on the
// heap, carries a note in front of it that tells its delete where it lies:
//
//   block   | count (4) | bytes used (4) | last read (48) | (8) | note (16) | field | ...
//   note    | the block holding the field, or null for a field on the heap | heap (8) |
//
// A field on the heap starts a cache line; the note's second word is where its heap
// block starts, up to 48 bytes before the note.
//
// The count is that of the block's fields alive, plus one while the block is the
// document's current one. Fields may die on any thread, also after their document:
// the count changes atomically, and the block outlives its last field only. The last
// read definition (LastReadDefinition) is the reading thread's alone.
#pragma once

#include <cstddef>

namespace KelmarDoc {
namespace Private {

struct FieldBlock;

// Room for an object of `size` bytes in `current`, the document's block; a block
// that is full (or none) is given up and replaced by a new one.
void* AllocateInFieldStore(FieldBlock*& current, std::size_t size);
// Room for an object of `size` bytes on the heap, at the start of a cache line, with
// the note of no block.
void* AllocateWithNote(std::size_t size);
// Gives back what either of the two gave; `size` is the object's.
void FreeWithNote(void* object, std::size_t size) noexcept;
// The document gives up its block (it takes no more fields from it).
void ReleaseFieldStore(FieldBlock*& current) noexcept;

// What a block of the document learnt of the definition of the field it read last
// (Block::AppendReadField_): whether it has linked definitions, and whether it makes
// a title in the language (-1: not asked). It is kept with the store's current block
// and is valid only as long as that block stays the document's current one.
struct LastReadDefinition
{
    const void* block = nullptr;
    const void* blockDef = nullptr;
    const void* field = nullptr;
    const void* definition = nullptr;
    unsigned long language = 0;
    bool linked = false;
    signed char title = -1;
};
// The note of the document's current block; null without one.
LastReadDefinition* LastReadDefinitionOf(FieldBlock* current) noexcept;

} // namespace Private
} // namespace KelmarDoc
