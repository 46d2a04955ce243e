// The filer: what the reader and the writer of form files share, the properties a
// class declares beside its published ones, and the identifiers of integer types.
//
// DefineProperties (vcl_persistent.h) declares a form file's further properties on
// the filer it is given: DefineProperty with callbacks on the reader and the writer
// for a property of one value, DefineBinaryProperty with callbacks on a stream for one
// of raw bytes. The writer calls the write callback when hasData is true; the reader
// calls the read callback of the property whose name it met (ASCII case ignored).
// Ancestor is the object the writer compares with (an inherited form's ancestor, or
// null), so that a class can set hasData to "differs from the ancestor's".
#pragma once

#include "platform/vcl/vcl_events.h"
#include "platform/vcl/vcl_streams.h"

#include <cstdint>
#include <span>

namespace Vcl {

class TComponent;
class TPersistent;
class TReader;
class TWriter;
struct TTypeInfo;

// The type byte of a value in the binary form (the table is beside the reader).
enum class TValueType : std::uint8_t
{
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String
};
using enum TValueType;

// The flags of an object's prefix byte.
enum class TFilerFlag
{
    ffInherited,
    ffChildPos,
    ffInline
};
using enum TFilerFlag;
using TFilerFlags = Set<TFilerFlag>;

using TReaderProc = TEvent<void(TReader* Reader)>;
using TWriterProc = TEvent<void(TWriter* Writer)>;
using TStreamProc = TEvent<void(TStream* Stream)>;

class TFiler : public TObject
{
public:
    // The stream is borrowed; bufSize is the size of the reader's buffer (the writer
    // writes through at once).
    TFiler(TStream* stream, int bufSize);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TComponent* Root() const noexcept { return m_root; }
    void SetRoot(TComponent* root) { m_root = root; }
    // The root that names and methods are looked up in: the root, or an inline
    // component (a frame) while its own children are handled.
    TComponent* LookupRoot() const noexcept { return m_lookupRoot; }
    TPersistent* Ancestor() const noexcept { return m_ancestor; }
    void SetAncestor(TPersistent* ancestor) { m_ancestor = ancestor; }
    bool IgnoreChildren() const noexcept { return m_ignoreChildren; }
    void SetIgnoreChildren(bool value) { m_ignoreChildren = value; }

    virtual void DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc writeData,
                                bool hasData) = 0;
    virtual void DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc writeData,
                                      bool hasData) = 0;

protected:
    TStream* m_stream;
    int m_bufSize;
    TComponent* m_root = nullptr;
    TComponent* m_lookupRoot = nullptr;
    TPersistent* m_ancestor = nullptr;
    bool m_ignoreChildren = false;
};

// ---- identifiers of integer types ----------------------------------------------------

// An integer type whose values have names (colours, cursors, character sets) is
// written as the name of its value where there is one and read from a name or a
// number. Each answers false when it has no answer.
using TIdentToInt = bool (*)(const AnsiString& ident, std::int32_t& value);
using TIntToIdent = bool (*)(std::int32_t value, AnsiString& ident);

struct TIdentMapEntry
{
    std::int32_t Value;
    const char* Name;
};

// Registers the converters of an integer type record; registering the type again
// replaces them.
void RegisterIntegerConsts(const TTypeInfo* integerType, TIdentToInt identToInt, TIntToIdent intToIdent);
void UnregisterIntegerConsts(const TTypeInfo* integerType);
// Null when the type has none.
TIdentToInt FindIdentToInt(const TTypeInfo* integerType);
TIntToIdent FindIntToIdent(const TTypeInfo* integerType);
// Through a table of names (ASCII case ignored); the first entry of a value wins.
bool IdentToInt(const AnsiString& ident, std::int32_t& value, std::span<const TIdentMapEntry> map);
bool IntToIdent(std::int32_t value, AnsiString& ident, std::span<const TIdentMapEntry> map);

} // namespace Vcl
