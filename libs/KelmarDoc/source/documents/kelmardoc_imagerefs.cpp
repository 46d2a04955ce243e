// The image references of a block's subtree, for the media view: first, next and
// previous, and which picture of how many. Every walk is the image-reference walk
// (kelmardoc_blockhelpers.h) with the members of groups searched.
#include <kelmardoc_block.h>
#include <kelmardoc_blockhelpers.h>

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

BlockPtr Mutable(const Block* block)
{
    return const_cast<Block*>(block)->Self();
}

FieldPtrC AsField(const DocNodePtr& node)
{
    FieldPtrC field;
    if (!node.IsNull())
        field.Attach(node->AsField_(), true);
    return field;
}

// The image reference one step from the field at the path, forward or backward.
bool StepFrom(const Block* block, const Block::LightString& fieldPath, bool forward, FieldPtrC& out)
{
    FieldPtrC start;
    if (!block->FindDescendantField(fieldPath, start, false)) {
        out.Reset();
        return false;
    }
    ImageRefIterator walk(Mutable(block), FieldImageRefPattern(), true, true, true);
    // A field outside the subtree (a path naming another block's key) places the
    // walk on nothing, and no step is taken.
    walk.SetCurrent_(DocNodePtr(const_cast<Field*>(start.Get())->Self()));
    if (walk.c_At().Get() == start.Get()) {
        if (forward)
            walk.Next();
        else
            walk.Prev();
    }
    out = AsField(walk.c_At());
    return !out.IsNull();
}

} // namespace

bool Block::ContainsImageRefs(bool recursive) const
{
    const ImageRefIterator walk(Mutable(this), FieldImageRefPattern(), recursive, true, true);
    return !walk.AtEnd();
}

bool Block::FindFirstImageRef(FieldPtrC& out) const
{
    const ImageRefIterator walk(Mutable(this), FieldImageRefPattern(), true, true, true);
    out = AsField(walk.c_At());
    return !out.IsNull();
}

bool Block::FindNextImageRef(const LightString& fieldPath, FieldPtrC& out) const
{
    return StepFrom(this, fieldPath, true, out);
}

bool Block::FindPrevImageRef(const LightString& fieldPath, FieldPtrC& out) const
{
    return StepFrom(this, fieldPath, false, out);
}

bool Block::GetImageRefNavigationInfo(const FieldPtrC& field, int& position, int& count) const
{
    position = 0;
    count = 0;
    if (field.IsNull())
        return false;
    const Block* block = field->GetBlock_();
    if (!block || (block != this && !block->IsDescendantOf(this)))
        return false;
    if (!field->IsImageRef() || field->GetPlainValue().IsEmpty())
        return false;
    position = -1;
    for (ImageRefIterator walk(Mutable(this), FieldImageRefPattern(), true, true, true); !walk.AtEnd();
         walk.Next()) {
        if (walk.c_At().Get() == field.Get())
            position = count;
        ++count;
    }
    if (position < 0)
        Faulter::ThrowAssertException("nImageRefIndex >= 0", kFile, __LINE__);
    if (count <= 0)
        Faulter::ThrowAssertException("nImageRefCount > 0", kFile, __LINE__);
    return true;
}

} // namespace KelmarDoc
