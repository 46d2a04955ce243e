// What the readers of the document XML format share: the names of the elements and
// attributes of blocks and fields, the reading of their attributes, and the errors
// and warnings whose texts they have in common.
#pragma once

#include "kelmardoc_xmlnames.h"
#include "services/kelmardoc_xmlattributes.h"

#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_xmlattributelist.h>

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>
#include <Textura_String.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace KelmarDoc::Private {

// Names are compared exactly, case included. Every element and attribute of a document
// is named against a few names: lengths mostly tell them apart, and equal lengths
// are compared unit for unit in place, without the ordering comparison's call.
inline bool SameXMLName(const Markwell::XMLView& a, const Markwell::XMLView& b)
{
    const int length = a.Length(); // never negative
    return length == b.Length() &&
           (length == 0 ||
            std::memcmp(a.c_str(), b.c_str(), static_cast<std::size_t>(length) * sizeof(char16_t)) == 0);
}

// Every attribute but the namespace declarations, in document order.
template <class F>
void ForEachXMLAttribute(const Markwell::XMLAttributesPtr& attributes, F&& visit)
{
    for (int i = 0; attributes && i < attributes->Count(); ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (!IsNamespaceDeclaration(name))
            visit(name, value);
    }
}

template <class F>
void ForEachXMLAttribute(const XMLAttributeList& attributes, F&& visit)
{
    for (int i = 0; i < attributes.count; ++i)
        visit(attributes.items[i].name, attributes.items[i].value);
}

// Decimal, after blanks; 0 when the text holds none.
inline int ReadXMLInteger(const Markwell::XMLView& text)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    int value = 0;
    return it.GetInt(value, 10) ? value : 0;
}

inline bool ReadXMLBoolean(const Markwell::XMLView& text, bool& value)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it.GetBool(value);
}

// The dates and user IDs that a document or a block element states.
struct XMLStamps
{
    Markwell::XMLView creationDate, changeDate, creatorID, changerID, ownerID;

    // False for an attribute that is none of them.
    bool Take(const Markwell::XMLView& name, const Markwell::XMLView& value)
    {
        const std::pair<const Markwell::XMLView*, Markwell::XMLView*> slots[] = {
            {&kXMLCreationDate, &creationDate}, {&kXMLChangeDate, &changeDate}, {&kXMLCreatorID, &creatorID},
            {&kXMLChangerID, &changerID},       {&kXMLOwnerID, &ownerID},
        };
        for (const auto& slot : slots) {
            if (SameXMLName(name, *slot.first)) {
                *slot.second = value;
                return true;
            }
        }
        return false;
    }
};

// What a "kx:Field" element states; the others of its attributes are not read. A
// missing "Type" and a "BrokenLink" that is no boolean are refused as they are read.
struct XMLFieldAttributes
{
    template <class Attributes>
    explicit XMLFieldAttributes(const Attributes& attributes)
    {
        bool hasBrokenLink = false;
        Markwell::XMLView brokenLink;
        ForEachXMLAttribute(attributes, [&](const Markwell::XMLView& name, const Markwell::XMLView& text) {
            if (SameXMLName(name, kXMLType)) {
                type = text;
            } else if (SameXMLName(name, kXMLValue)) {
                value = text;
            } else if (SameXMLName(name, kXMLBrokenLink)) {
                brokenLink = text;
                hasBrokenLink = true;
            }
        });
        if (type.IsEmpty())
            Markwell::ErrAttributeMissing(kXMLField, kXMLType);
        if (hasBrokenLink && !ReadXMLBoolean(brokenLink, broken))
            Markwell::ErrInvalidAttributeValue(kXMLField, kXMLBrokenLink, brokenLink);
    }

    // The value, then the link state: set after the value, which would link a
    // dependent holding its master's value again. Only the broken state is stored:
    // linking would take the master's value over the one read, and the writer writes
    // no "BrokenLink" for a linked field.
    void ApplyTo(const FieldPtr& field) const
    {
        field->SetValue(Textura::StringT<char16_t>(value));
        ApplyLinkTo(field);
    }
    // The link mark alone, for a field made with its value.
    void ApplyLinkTo(const FieldPtr& field) const
    {
        if (broken)
            field->SetLinkState(Field::lsNotLinked);
    }

    Markwell::XMLView type;
    Markwell::XMLView value;
    bool broken = false;
};

// The errors and warnings of the block and field elements, each argument in single
// quotes.
[[noreturn]] inline void ErrXMLBlockMustHaveKeyField(const Textura::StringT<char16_t>& blockType,
                                                     const Textura::StringT<char16_t>& keyTag)
{
    Faulter::ThrowException(u"Block of type %s must have key field of type %s.", blockType.SQuote(),
                            keyTag.SQuote());
}

[[noreturn]] inline void ErrXMLDocumentMustHaveKeyField(const Textura::StringT<char16_t>& keyTag)
{
    Faulter::ThrowException(u"Document must have key field of type %s.", keyTag.SQuote());
}

[[noreturn]] inline void ErrXMLDocumentMustHaveRootBlock()
{
    Faulter::ThrowException(u"Document must have root block.");
}

// Expected level 0 names the root block.
[[noreturn]] inline void ErrXMLInvalidBlockDefLevel(int level, int expectedLevel)
{
    if (expectedLevel == 0)
        Faulter::ThrowException(u"Invalid block level (%d). Expected to have a root block here.", level);
    Faulter::ThrowException(u"Invalid block level (%d). Expected to have block with level (%d) here.", level,
                            expectedLevel);
}

[[noreturn]] inline void ErrXMLInvalidTag(const Textura::StringT<char16_t>& id)
{
    Faulter::ThrowException(u"Tag %s is not defined.", id.SQuote());
}

// The texts of the two field-definition warnings, which the field insert reader
// raises as errors.
Textura::StringT<char16_t> FieldDefNotFoundInSegmentText(const Textura::StringT<char16_t>& segmentID,
                                                         const Textura::StringT<char16_t>& tagID);
Textura::StringT<char16_t> FieldDefNotFoundInFieldDefText(const Textura::StringT<char16_t>& parentTagID,
                                                          const Textura::StringT<char16_t>& tagID);

// The two broadcasters of a document that a reader builds or changes, held while it
// works, and the document's own lock before them (a document's lock always comes
// before its broadcasters'): `locked` keeps the document, and a second lock is an
// assertion failure. The unlock drops what the second broadcaster held, and what the
// changed one held too when `cancel` is set; otherwise the changed one delivers. The
// document's lock goes last.
inline void LockReaderBroadcasts(DocumentPtr& locked, const DocumentPtr& document, const char* file, int line)
{
    if (!locked.IsNull())
        Faulter::ThrowAssertException("m_pLockedDocument.IsEmpty()", file, line);
    Holdwell::ThreadMutex* sync = GetSyncObject(document.Get());
    sync->Acquire();
    try {
        document->GetChangedBroadcaster().Lock(file, line);
        try {
            document->GetNotificationBroadcaster().Lock(file, line);
        } catch (...) {
            document->GetChangedBroadcaster().CancelAndUnLock();
            throw;
        }
    } catch (...) {
        sync->Release();
        throw;
    }
    locked = document;
}

inline void UnlockReaderBroadcasts(DocumentPtr& locked, bool cancel)
{
    if (locked.IsNull())
        return;
    const DocumentPtr document = locked;
    locked.Reset();
    document->GetNotificationBroadcaster().CancelAndUnLock();
    if (cancel)
        document->GetChangedBroadcaster().CancelAndUnLock();
    else
        document->GetChangedBroadcaster().UnLock();
    GetSyncObject(document.Get())->Release();
}

// One read of an insert reader: the parse, then the implementation's FinishRead,
// which places what the parse built only when it went through without an error. A
// failed placement is reported as the parse's errors are. True when both succeeded.
template <class Impl, class Parse>
bool ReadFragment(Markwell::XMLReaderWrapper& reader, Impl& impl, const Parse& parse)
{
    bool succeeded = false;
    try {
        succeeded = parse() && reader.GetErrorCount() == 0 && !reader.IsAborted();
    } catch (...) {
        impl.FinishRead(false);
        throw;
    }
    try {
        impl.FinishRead(succeeded);
    } catch (const Faulter::InformativeException& e) {
        reader.Lexmoor::ReaderBase::DoError(e.GetExceptionInfo(), -1, -1, false);
        return false;
    }
    return succeeded;
}

} // namespace KelmarDoc::Private
