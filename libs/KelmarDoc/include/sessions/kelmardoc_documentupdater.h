// Bulk updates of stored documents. An update names the documents (an SQL
// statement that yields their keys in the column "DOCKEY") and a list of items; the
// document service runs its SQL, hands each document to DocumentUpdater::DoUpdate and
// reports progress between documents.
//
// An item works on whole blocks (no tag path) or on the instances of one repeated
// group of each block (its tag path). Its search fields are conditions, all of which
// must hold; its target fields are assignments. The value of an association is its
// path-panel mask evaluated over a block, never over a group instance:
//
//   | parent kind      | the field is looked up in                                  |
//   |------------------|------------------------------------------------------------|
//   | pfGroupField     | the group instance (a whole-block item: the current block) |
//   | pfCurrentBlock   | the block being updated                                    |
//   | pfRootBlock      | the root block of the document                             |
//
// Whole-block items search below the place (paths may reach into groups) and their
// conditions need the field to exist; group items search the place's children, and
// their conditions take an empty value as matching a missing or empty field.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_Iterators.h>

namespace KelmarDoc {

namespace FieldAssociation {

enum ParentOfFieldEnum
{
    pfGroupField = 0,
    pfCurrentBlock = 1,
    pfRootBlock = 2,
};

// The text forms are the names, exactly.
Textura::StringT<char> EnumToStringA(ParentOfFieldEnum value);
Textura::StringT<char16_t> EnumToStringW(ParentOfFieldEnum value);
bool StringAToEnum(const Textura::LightStringT<char>& text, ParentOfFieldEnum& out);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ParentOfFieldEnum& out);
vosk::IteratorT_<Textura::StringT<char>> ParentOfFieldEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char16_t>> ParentOfFieldEnum_GetEnumStringsW();
Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, ParentOfFieldEnum value);
Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream,
                                                ParentOfFieldEnum value);

} // namespace FieldAssociation

// One field of an item: where it is looked up, its tag path there and the mask of its
// value.
class FieldAssoc
{
public:
    using String = Textura::StringT<char16_t>;

    FieldAssoc() = default;
    FieldAssoc(const String& tagPath, const String& mask, FieldAssociation::ParentOfFieldEnum parent);

    const String& GetTagPath() const { return m_TagPath; }
    const String& GetMask() const { return m_Mask; }
    FieldAssociation::ParentOfFieldEnum GetParentType() const { return m_Parent; }
    // The mask evaluated over `block` (asserts "!pBlock.IsEmpty()"); empty for an
    // empty mask, a mask without expression or an evaluation that answers false.
    String GetValue(const Holdwell::AutoPtrC<Block>& block) const;

private:
    FieldAssociation::ParentOfFieldEnum m_Parent = FieldAssociation::pfGroupField;
    String m_TagPath;
    String m_Mask;
};

using FieldAssocArray = vosk::ArrayT<FieldAssoc>;

class UpdateSpecBase : public virtual Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;

    explicit UpdateSpecBase(const String& sql) : m_SQL(sql) {}
    ~UpdateSpecBase() override;

    const String& GetSQL() const { return m_SQL; }

private:
    String m_SQL;
};

class UpdateDocumentSpecItem : public virtual Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;

    UpdateDocumentSpecItem() = default;
    UpdateDocumentSpecItem(const String& tagPath, const FieldAssocArray& searchFields,
                           const FieldAssocArray& targetFields);
    ~UpdateDocumentSpecItem() override;

    // Both assert "!strPath.IsEmpty()".
    void AddSearchFieldData(const String& path, const String& mask,
                            FieldAssociation::ParentOfFieldEnum parent);
    void AddTargetFieldData(const String& path, const String& mask,
                            FieldAssociation::ParentOfFieldEnum parent);

    const String& GetTagPath() const { return m_TagPath; }
    void SetTagPath(const String& tagPath) { m_TagPath = tagPath; }
    const FieldAssocArray& GetSearchFields() const { return m_SearchFields; }
    const FieldAssocArray& GetTargetFields() const { return m_TargetFields; }
    void SetTargetFields(const FieldAssocArray& fields) { m_TargetFields = fields; }
    // No tag path and no fields.
    bool IsEmpty() const;

private:
    String m_TagPath;
    FieldAssocArray m_SearchFields;
    FieldAssocArray m_TargetFields;
};

using UpdateDocumentSpecItemPtr = Holdwell::AutoPtr<UpdateDocumentSpecItem>;

class UpdateDocumentSpec : public UpdateSpecBase
{
public:
    using ItemArray = vosk::ArrayT<UpdateDocumentSpecItemPtr>;

    explicit UpdateDocumentSpec(
        const String& sql, const Holdwell::RefDataPtr<ItemArray>& items = Holdwell::RefDataPtr<ItemArray>());
    ~UpdateDocumentSpec() override;

    // Asserts "!pItem.IsEmpty()".
    void Add(const UpdateDocumentSpecItemPtr& item);
    int Count() const;
    // Asserts "!m_pSpecItems.IsEmpty()" and "index < Count()".
    UpdateDocumentSpecItemPtr At(int index) const;

    Holdwell::RefDataPtr<ItemArray> m_pSpecItems;
};

class DocumentUpdaterBase : public virtual Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    // Called with the updater and the step since the last position (-1 unchanged).
    using ProgressHandler = vosk::ClosureT<void(const DocumentUpdaterBase*, int)>;
    // Sets the flag to ask that no further document be updated.
    using TerminateHandler = vosk::ClosureT<void(const DocumentUpdaterBase*, bool&)>;

    explicit DocumentUpdaterBase(const Holdwell::AutoPtr<UpdateSpecBase>& spec) : m_pUpdateSpec(spec) {}
    ~DocumentUpdaterBase() override;

    // Updates and saves one document.
    virtual void DoUpdate(PersistentDocumentPtr document) = 0;

    void DoProgress(int position);
    String GetSQL() const;
    // Polled by the document service between documents only.
    bool TerminateRequested() const;

    ProgressHandler OnProgress;
    TerminateHandler OnTerminate;
    Holdwell::AutoPtr<UpdateSpecBase> m_pUpdateSpec;

private:
    int m_nLastPosition = 0;
};

// Where a document fails half way, the document is reloaded when it was clean before,
// so that no half-applied update stays in the session's pool; the error passes on.
class DocumentUpdater : public DocumentUpdaterBase
{
public:
    explicit DocumentUpdater(const Holdwell::AutoPtr<UpdateDocumentSpec>& spec);
    ~DocumentUpdater() override;

    // Asserts "!pDoc.IsEmpty()" and "!m_pUpdateSpec.IsEmpty()". An item without target
    // fields is refused before the document is touched; a target field that can be
    // neither found nor created raises an error naming its path and the block.
    void DoUpdate(PersistentDocumentPtr document) override;
};

using DocumentUpdaterPtr = Holdwell::AutoPtr<DocumentUpdater>;

} // namespace KelmarDoc
