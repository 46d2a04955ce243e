// The reader of the binary form of form files (the layout is documented beside its
// implementation, vcl_reader.cpp).
//
// Reading a root (ReadRootComponent): the signature, then the root's object. With a
// null root the reader makes one of the class the file names, which the caller owns
// (take it into a TOwnedPtr); with a given root it keeps the root's class whatever the
// file names and names the root from the file, made unique among the global roots
// (vcl_fixups.h) by "_1", "_2" ... (a root in design mode keeps its name). Every
// component it reads is owned by the root (or by the component its parent names as
// the owner of its children, GetChildOwner), marked csLoading and csReading while it
// reads, and listed; after the root, the references between them are resolved while
// every one still has csLoading, and then Loaded runs for the root and for each
// component in the order read (inside a global loading bracket NotifyGlobalLoading
// does both for all roots of the bracket).
//
// Failures: a component whose reading fails is destroyed at once, together with the
// references it left; the components read before it stay with their owner, their
// csLoading and csReading cleared without Loaded, and the failure passes on (a root
// the reader made goes too). A failure while reading a property is raised as
// EReadError "Error reading %s.%s: %s" with the name of the component (of the root for
// the root's own), the property's path and the inner message; a failure of the stream
// itself as EReadError "Stream read error" (the stream ended) or "Invalid stream
// format" (a wrong signature, a type byte that is none, nesting deeper than 256
// objects, lists and collections).
//
// Lines: reading a memory stream that ObjectTextToBinary wrote (vcl_objecttext.h),
// each of these errors ends in " on line %d" with the text's line of the object or
// property at fault: a property's error with the line of the innermost property that
// failed (an item's, a sub-object's), the object's own (its class, its ancestor, its
// name) with the line of the object.
//
// Bounds: a counted value (a long, wide or UTF-8 string, binary data) is checked
// against what the stream still holds before anything is allocated; a stream that
// cannot tell its size is read in chunks and fails at its end.
#pragma once

#include "platform/vcl/vcl_filer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vcl {

class Exception;
class TCollection;
struct TPropInfo;
namespace Private {
class TrackedList;
struct TextLines;
} // namespace Private

class TReader : public TFiler
{
public:
    // Reads ahead up to bufSize bytes (no more than the stream holds); the stream is
    // positioned after the last byte used when the reader goes (FlushBuffer).
    explicit TReader(TStream* stream, int bufSize = 4096);
    ~TReader() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    void DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;

    // ---- values ----
    // Each typed call raises EReadError "Invalid property value" for a value of
    // another kind and leaves the value unread then.
    bool ReadBoolean();
    char ReadChar();         // a string of one character
    char16_t ReadWideChar(); // a string of one character
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();
    // Any number (an integer, extended, single, currency or date value); a single
    // rounds to the nearest float, a currency to ten-thousandths (EReadError "Invalid
    // property value" beyond what a currency holds).
    double ReadFloat();
    float ReadSingle();
    double ReadCurrency();
    // A currency value's ten-thousandths, exactly.
    std::int64_t ReadCurrencyUnits();
    double ReadDate();
    // A narrow value as it is; a wide or UTF-8 value narrowed to code page 1252 with
    // "?" for what it cannot hold.
    AnsiString ReadString();
    // A narrow value widened from code page 1252.
    WideString ReadWideString();
    // An identifier; "False", "True", "nil" and "Null" for those values.
    AnsiString ReadIdent();
    // The bits of a set value of the set type (EReadError "Invalid property value" for
    // an element the enumeration lacks).
    std::uint32_t ReadSet(const TTypeInfo* setType);
    void ReadListBegin();
    void ReadListEnd();
    bool EndOfList();
    TValueType NextValue();
    TValueType ReadValue();
    // Skips one value, whatever it is.
    void SkipValue();
    // The bytes of a binary value.
    void ReadBinary(std::vector<std::uint8_t>& bytes);
    // A short string: its length byte and its bytes, with no type byte.
    AnsiString ReadStr();
    // Exactly count bytes (EReadError "Stream read error" when the stream ends first).
    void Read(void* buffer, std::int32_t count);

    // ---- objects ----
    void ReadSignature();
    // The prefix of an object, if it has one: its flags and, with ffChildPos, its
    // position (-1 without).
    void ReadPrefix(TFilerFlags& flags, int& childPos);
    // Clears the collection and reads its items inside one update (the collection
    // value's type byte is read when it has not been).
    void ReadCollection(TCollection* collection);
    // One object: into `component` when it is given, else a new component of the class
    // the stream names (EClassNotFound "Class %s not found"), owned by Owner().
    TComponent* ReadComponent(TComponent* component);
    TComponent* ReadRootComponent(TComponent* root);
    // What TComponent::ReadState does: the instance's properties up to the end of
    // their list, then its children.
    void ReadData(TComponent* instance);
    // One property of the instance: its name and its value.
    void ReadProperty(TPersistent* instance);

    TComponent* Owner() const noexcept { return m_owner; }
    void SetOwner(TComponent* owner) { m_owner = owner; }
    TComponent* Parent() const noexcept { return m_parent; }
    void SetParent(TComponent* parent) { m_parent = parent; }
    // The position of the next byte to read.
    std::int64_t Position();
    // Gives back to the stream what the reader read ahead.
    void FlushBuffer();

private:
    std::uint8_t PeekByte_();
    bool Fill_();
    std::int64_t Available_();
    void ReadCounted_(std::uint64_t count, std::vector<std::uint8_t>& bytes);
    void Skip_(std::uint64_t count);
    void ReadPropValue_(TPersistent* instance, const TPropInfo* prop);
    void ReadPropPath_(TPersistent* instance, const AnsiString& path);
    TClass FindComponentClass_(const AnsiString& className);
    std::int64_t TextOffset_();
    AnsiString OnLine_(const AnsiString& message, std::int64_t offset) const;
    void AddLine_(Exception& error, std::int64_t offset) const;

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_bufPos = 0;
    std::size_t m_bufEnd = 0;
    TComponent* m_owner = nullptr;
    TComponent* m_parent = nullptr;
    TComponent* m_reading = nullptr; // the component whose properties are read
    AnsiString m_propName;           // the defined property looked for
    bool m_propFound = false;        // ... and found by DefineProperties
    AnsiString m_propPath;           // the property read, for the error text
    int m_depth = 0;
    int m_propDepth = 0;
    std::uint64_t m_fixupTag = 0;                          // the references this reader left, until resolved
    Private::TrackedList* m_loaded = nullptr;              // the components read, in order
    std::shared_ptr<const Private::TextLines> m_textLines; // of the text the stream was made from
    std::int64_t m_faultAt = -1; // the innermost property that failed, while its failure passes out
};

} // namespace Vcl
