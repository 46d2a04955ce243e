// Realising references: the data of a reference's source document is copied into the
// fields of the referring block that the reference's value mappings name. The data
// property set names each value by the mapping's tag path. The key field's own
// mapping only fills an empty key field; every other value is written under the
// document's dirty-state lock, since data copied from a source is not a change of
// the referring document.
#include "kelmardoc_documentreferenceserviceimpl.h"

#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_TagPaths.h>

#include <optional>

namespace KelmarDoc::Private {

namespace {

using String = Textura::StringT<char16_t>;

// The field itself when it is a group, else its parent field; none for a field
// directly under its block.
FieldPtr GroupOf(const FieldPtr& field)
{
    return field->IsGroup() ? field : field->GetParentField();
}

// A key value of at most 8 characters for a reference to the source's root key
// field is a key number: the source's document type goes in front of it.
String SourceKeyValue(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference, const String& value)
{
    if (value.Length() < 1 || value.Length() > 8)
        return value;
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> primary = reference->GetPrimaryFieldDef();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> source = reference->GetSourceDocumentDef();
    if (primary.IsNull() || primary.Get() != source->GetRootBlockDef()->GetKeyFieldDef().Get())
        return value;
    return source->GetID() + u" " + value;
}

} // namespace

bool DocumentReferenceService::ApplyReferenceData(Holdwell::AutoPtr<Field> referenceKeyField,
                                                  Holdwell::CoPtrC<ZEPT::IProperties> data)
{
    REFERENCESERVICE_ASSERT(!referenceKeyField.IsNull(), "!referenceKeyField.IsEmpty()");
    REFERENCESERVICE_ASSERT(referenceKeyField->IsReferenceKey(), "referenceKeyField->IsReferenceKey()");
    REFERENCESERVICE_ASSERT(!data.IsNull(), "!data.IsEmpty()");
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = ReferenceOf(referenceKeyField);
    const BlockPtr block = referenceKeyField->GetBlock();
    const FieldPtr group = GroupOf(referenceKeyField);
    const String keyPath = referenceKeyField->GetFieldDef()->GetTagPath();
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const String path = it.c_At().first;
        const String value = ZEPT::GetStringProperty(data, path, String());
        if (vosk::HashTableTraits_Default<char16_t>::Equal(path, keyPath)) {
            if (referenceKeyField->ValueIsEmpty())
                referenceKeyField->SetValue(value);
            continue;
        }
        // Held from the look-up on: a field created for the data is no change either.
        std::optional<Document::LockDirtyState> clean;
        if (const DocumentPtr document = referenceKeyField->GetDocument(); !document.IsNull())
            clean.emplace(document);
        const bool create = !value.IsEmpty();
        FieldPtr target;
        if (group.IsNull())
            block->FindDescendantField(path, target, create);
        else
            group->FindChildField(KelmarDef::TagPathToTagID(path), target, create);
        if (!target.IsNull())
            target->SetValue(value);
    }
    return true;
}

void DocumentReferenceService::ClearReferenceData_(const Holdwell::AutoPtr<Field>& referenceKeyField)
{
    REFERENCESERVICE_ASSERT(!referenceKeyField.IsNull(), "!pRefKeyField.IsEmpty()");
    REFERENCESERVICE_ASSERT(referenceKeyField->IsReferenceKey(), "pRefKeyField->IsReferenceKey()");
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = ReferenceOf(referenceKeyField);
    const BlockPtr block = referenceKeyField->GetBlock();
    const FieldPtr group = GroupOf(referenceKeyField);
    const String keyTagID = referenceKeyField->GetTagID();
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const String tagID = KelmarDef::TagPathToTagID(it.c_At().first);
        FieldPtr found;
        const bool has = group.IsNull() ? block->FindChildField(tagID, found, false)
                                        : group->FindChildField(tagID, found, false);
        if (has && found.Get() != referenceKeyField.Get() && found->CompareTagID(keyTagID) != 0)
            found->SetValue(String());
    }
}

bool DocumentReferenceService::RealizeReference(Holdwell::AutoPtr<Field> referenceKeyField,
                                                KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                                const OnBrokenReference& onBroken)
{
    REFERENCESERVICE_ASSERT(!referenceKeyField.IsNull(), "!pField.IsEmpty()");
    REFERENCESERVICE_ASSERT(referenceKeyField->IsReferenceKey(), "pField->IsReferenceKey()");
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    if (referenceKeyField->IsRealizingReference())
        return false;
    const Field::RealizeReferenceLock realizing(referenceKeyField);
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = ReferenceOf(referenceKeyField);
    if (m_pEnvironment->GetService<ISession>()->GetSession().IsNull())
        return false;
    if (reference->GetFieldsCount() == 1) {
        // Only a caller that hears of broken references wants a reference of the key
        // field alone checked.
        if (onBroken.IsEmpty())
            return false;
        return FindReferenceSource(reference, SourceKeyValue(reference, referenceKeyField->GetValue()),
                                   docKey, blockKey);
    }
    Holdwell::CoPtrC<ZEPT::IProperties> data;
    if (GetReferenceData(referenceKeyField, docKey, blockKey, data)) {
        ApplyReferenceData(referenceKeyField, data);
        return true;
    }
    ClearReferenceData_(referenceKeyField);
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    onBroken(referenceKeyField, referenceKeyField->GetDocument());
    return false;
}

// The fields and blocks are taken before any is realised: realising creates fields.
bool DocumentReferenceService::RealizeBlockReferences(Holdwell::AutoPtr<Block> block, bool recursive,
                                                      const OnBrokenReference& onBroken)
{
    REFERENCESERVICE_ASSERT(!block.IsNull(), "!pBlock.IsEmpty()");
    bool result = true;
    KelmarDef::DocKey docKey;
    KelmarDef::BlockKey blockKey;
    auto realize = [&](const FieldPtr& field) {
        result = RealizeReference(field, docKey, blockKey, onBroken) && result;
    };
    FieldArray fields;
    for (int i = 0; i < block->GetChildFieldCount(); ++i)
        fields.Add(block->GetChildField(i));
    for (int i = 0; i < fields.Count(); ++i) {
        const FieldPtr& field = fields[i];
        if (field->IsReferenceKey()) {
            realize(field);
        } else if (field->IsGroup() && field->GetChildFieldCount() > 0) {
            FieldArray members;
            for (int j = 0; j < field->GetChildFieldCount(); ++j)
                members.Add(field->GetChildField(j));
            for (int j = 0; j < members.Count(); ++j) {
                if (members[j]->IsReferenceKey())
                    realize(members[j]);
            }
        }
    }
    if (recursive) {
        BlockArray children;
        block->GetChildBlocks(children);
        for (int i = 0; i < children.Count(); ++i)
            result = RealizeBlockReferences(children[i], true, onBroken) && result;
    }
    return result;
}

} // namespace KelmarDoc::Private
