// The binary form of form files.
//
//   file      "TPF0", then one object (the root)
//   object    [prefix] class-name object-name property* 00 object* 00
//   prefix    one byte F0 | flags: 1 inherited, 2 child position (an integer value
//             follows), 4 inline
//   names     short strings: a length byte and that many Windows-1252 bytes
//   property  its name as a short string (a dotted path for a sub-object's: "Font.Name")
//             and one value
//
// A value is a type byte and its data; integers are little-endian:
//
//   0  null        the end of a list
//   1  list        values up to a null
//   2  int8        1 byte
//   3  int16       2 bytes
//   4  int32       4 bytes
//   5  extended    10 bytes, the x87 layout (64-bit mantissa with its integer bit, 15-bit
//                  exponent, sign); a double converts exactly, reading rounds to the
//                  nearest double
//   6  string      a short string
//   7  ident       a short string
//   8  false       no data
//   9  true        no data
//   10 binary      a 32-bit count and that many bytes
//   11 set         short strings (the elements' identifiers) up to an empty one
//   12 lstring     a 32-bit count and that many Windows-1252 bytes
//   13 nil         no data
//   14 collection  items up to a null; an item is an optional integer value (its order),
//                  then a list of properties ended by a null
//   15 single      4 bytes
//   16 currency    a 64-bit integer of ten-thousandths
//   17 date        a double, 8 bytes
//   18 wstring     a 32-bit count of UTF-16 units and the units, each low byte first
//   19 int64       8 bytes
//   20 utf8string  a 32-bit count and that many UTF-8 bytes
//
// The writer writes types 0 to 19; the reader accepts all 21.
#include "platform/vcl/vcl_reader.h"

#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_fixups.h"
#include "platform/vcl/vcl_registry.h"
#include "platform/vcl/vcl_typinfo.h"
#include "vcl_loading.h"
#include "vcl_nesting.h"
#include "vcl_resources.h"
#include "vcl_restore.h"
#include "vcl_textlines.h"
#include "vcl_update.h"

#include <platform/bytes.h>
#include <platform/codepage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Vcl {

using Private::ErrRes;
using Private::Restore;

namespace {

// A failure of the stream itself (it ended, or holds no form): never wrapped into the
// property's error, whatever was being read.
class EStreamFormat : public EReadError
{
public:
    using EReadError::EReadError;
};

// A property's failure already wrapped with the component's name and the path.
class EPropertyRead : public EReadError
{
public:
    using EReadError::EReadError;
};

[[noreturn]] void ErrFormat(Private::ResourceId id)
{
    throw EStreamFormat(Private::ResText(id));
}

[[noreturn]] void ErrEnd()
{
    ErrFormat(Private::IDS_READ_ERROR);
}

[[noreturn]] void ErrValue()
{
    ErrRes<EReadError>(Private::IDS_INVALID_PROPERTY_VALUE);
}

// One more level of objects, lists and collections, or no form.
class Nesting : public Private::Nesting
{
public:
    explicit Nesting(int& depth)
        : Private::Nesting(depth, [] { ErrFormat(Private::IDS_INVALID_STREAM_FORMAT); })
    {}
};

bool IsInteger(TValueType type)
{
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

bool IsString(TValueType type)
{
    return type == vaString || type == vaLString || type == vaWString || type == vaUTF8String;
}

std::uint64_t Load(TReader& reader, int bytes)
{
    std::uint8_t data[8];
    reader.Read(data, bytes);
    return platform::LoadLE(data, bytes);
}

// The data of an integer value whose type byte has been read.
std::int64_t IntegerData(TReader& reader, TValueType type)
{
    switch (type) {
    case vaInt8:
        return static_cast<std::int8_t>(Load(reader, 1));
    case vaInt16:
        return static_cast<std::int16_t>(Load(reader, 2));
    case vaInt32:
        return static_cast<std::int32_t>(Load(reader, 4));
    default:
        return static_cast<std::int64_t>(Load(reader, 8));
    }
}

static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "the extended value is read through the x87 type");

double ExtendedToDouble(const std::uint8_t bytes[10])
{
    long double value = 0;
    std::memcpy(&value, bytes, 10);
    if (std::isnan(value))
        return std::numeric_limits<double>::quiet_NaN();
    // Beyond the doubles' range the value is infinite, as rounding would make it.
    if (std::fabs(value) >= std::ldexp(1.0L, 1024))
        return std::signbit(value) ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
    return static_cast<double>(value);
}

double DoubleData(TReader& reader)
{
    const std::uint64_t bits = Load(reader, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float SingleData(TReader& reader)
{
    const auto bits = static_cast<std::uint32_t>(Load(reader, 4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

WideString Wide(const std::u16string& text)
{
    return WideString(text.data(), static_cast<int>(text.size()));
}

} // namespace

// ---- the buffer ----------------------------------------------------------------------

TClass TReader::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TReader", &TFiler::ClassInfo};
    return &kClass;
}

TClass TReader::ClassType() const
{
    return ClassInfo();
}

TReader::TReader(TStream* stream, int bufSize)
    : TFiler(stream, bufSize), m_buffer(static_cast<std::size_t>(m_bufSize))
{
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream))
        m_textLines = memory->TextLines_();
}

TReader::~TReader()
{
    try {
        FlushBuffer();
    } catch (const std::exception&) {
        // A stream that cannot seek back keeps the position the reader left.
    }
}

void TReader::FlushBuffer()
{
    if (m_bufEnd > m_bufPos)
        m_stream->Seek(-static_cast<std::int64_t>(m_bufEnd - m_bufPos), soCurrent);
    m_bufPos = m_bufEnd = 0;
}

std::int64_t TReader::Position()
{
    return m_stream->Position() - static_cast<std::int64_t>(m_bufEnd - m_bufPos);
}

// What the stream still holds beyond the buffer; -1 for a stream that cannot tell.
std::int64_t TReader::Available_()
{
    std::int64_t size = 0;
    std::int64_t position = 0;
    try {
        size = m_stream->Size();
        position = m_stream->Position();
    } catch (const EStreamError&) {
        return -1;
    }
    if (size < 0 || position < 0)
        return -1;
    return size > position ? size - position : 0;
}

// Refills the empty buffer, never asking the stream for more than it holds.
bool TReader::Fill_()
{
    const std::int64_t available = Available_();
    if (available == 0)
        return false;
    std::int64_t want = static_cast<std::int64_t>(m_buffer.size());
    if (available > 0 && available < want)
        want = available;
    const std::int32_t n = m_stream->Read(m_buffer.data(), static_cast<std::int32_t>(want));
    if (n <= 0)
        return false;
    m_bufPos = 0;
    m_bufEnd = static_cast<std::size_t>(n);
    return true;
}

std::uint8_t TReader::PeekByte_()
{
    if (m_bufPos == m_bufEnd && !Fill_())
        ErrEnd();
    return m_buffer[m_bufPos];
}

void TReader::Read(void* buffer, std::int32_t count)
{
    FAULTER_ASSERT(count >= 0, "vcl_reader", __LINE__);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
        if (m_bufPos == m_bufEnd) {
            if (left >= m_buffer.size()) {
                // Past the buffer's size straight into place, no more than the stream has.
                const std::int64_t available = Available_();
                if (available >= 0 && static_cast<std::uint64_t>(available) < left)
                    ErrEnd();
                if (m_stream->Read(out, static_cast<std::int32_t>(left)) != static_cast<std::int32_t>(left))
                    ErrEnd();
                return;
            }
            if (!Fill_())
                ErrEnd();
        }
        const std::size_t n = std::min(left, m_bufEnd - m_bufPos);
        std::memcpy(out, m_buffer.data() + m_bufPos, n);
        m_bufPos += n;
        out += n;
        left -= n;
    }
}

// The bytes of a counted value, checked against what the stream holds before they are
// allocated; a stream that cannot tell its size is read a chunk at a time, so that a
// false count fails at the stream's end having allocated no more than it held.
void TReader::ReadCounted_(std::uint64_t count, std::vector<std::uint8_t>& bytes)
{
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        ErrEnd();
    const std::uint64_t buffered = m_bufEnd - m_bufPos;
    const std::int64_t available = count > buffered ? Available_() : 0;
    if (available >= 0 && count > buffered + static_cast<std::uint64_t>(available))
        ErrEnd();
    constexpr std::uint64_t kChunk = 64 * 1024;
    bytes.clear();
    if (available >= 0)
        bytes.reserve(static_cast<std::size_t>(count));
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t n = std::min(count - done, kChunk);
        bytes.resize(static_cast<std::size_t>(done + n));
        Read(bytes.data() + done, static_cast<std::int32_t>(n));
        done += n;
    }
}

void TReader::Skip_(std::uint64_t count)
{
    const std::uint64_t buffered = m_bufEnd - m_bufPos;
    if (count > buffered) {
        const std::int64_t available = Available_();
        if (available >= 0 && count - buffered > static_cast<std::uint64_t>(available))
            ErrEnd();
    }
    std::uint8_t scratch[4096];
    while (count > 0) {
        const auto n = static_cast<std::int32_t>(std::min<std::uint64_t>(count, sizeof scratch));
        Read(scratch, n);
        count -= static_cast<std::uint64_t>(n);
    }
}

// ---- values --------------------------------------------------------------------------

TValueType TReader::NextValue()
{
    const std::uint8_t type = PeekByte_();
    if (type > static_cast<std::uint8_t>(vaUTF8String))
        ErrFormat(Private::IDS_INVALID_STREAM_FORMAT);
    return static_cast<TValueType>(type);
}

TValueType TReader::ReadValue()
{
    const TValueType type = NextValue();
    ++m_bufPos;
    return type;
}

bool TReader::EndOfList()
{
    return PeekByte_() == 0;
}

void TReader::ReadListBegin()
{
    if (NextValue() != vaList)
        ErrValue();
    ReadValue();
}

void TReader::ReadListEnd()
{
    if (NextValue() != vaNull)
        ErrValue();
    ReadValue();
}

AnsiString TReader::ReadStr()
{
    std::uint8_t length = 0;
    Read(&length, 1);
    char text[255];
    Read(text, length);
    return AnsiString(text, length);
}

bool TReader::ReadBoolean()
{
    const TValueType type = NextValue();
    if (type != vaFalse && type != vaTrue)
        ErrValue();
    ReadValue();
    return type == vaTrue;
}

std::int32_t TReader::ReadInteger()
{
    const std::int64_t value = ReadInt64();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        ErrValue();
    return static_cast<std::int32_t>(value);
}

std::int64_t TReader::ReadInt64()
{
    const TValueType type = NextValue();
    if (!IsInteger(type))
        ErrValue();
    ReadValue();
    return IntegerData(*this, type);
}

double TReader::ReadFloat()
{
    const TValueType type = NextValue();
    if (IsInteger(type)) {
        ReadValue();
        return static_cast<double>(IntegerData(*this, type));
    }
    switch (type) {
    case vaExtended: {
        ReadValue();
        std::uint8_t bytes[10];
        Read(bytes, 10);
        return ExtendedToDouble(bytes);
    }
    case vaSingle:
        ReadValue();
        return SingleData(*this);
    case vaCurrency:
        ReadValue();
        return static_cast<double>(static_cast<std::int64_t>(Load(*this, 8))) / 10000.0;
    case vaDate:
        ReadValue();
        return DoubleData(*this);
    default:
        ErrValue();
    }
}

float TReader::ReadSingle()
{
    const double value = ReadFloat();
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A currency holds ten-thousandths: any number read is rounded to them, and one a
// currency cannot hold (not finite, beyond 64 bits of ten-thousandths) is no value.
double TReader::ReadCurrency()
{
    const double scaled = std::round(ReadFloat() * 10000.0);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        ErrValue();
    return scaled / 10000.0;
}

std::int64_t TReader::ReadCurrencyUnits()
{
    if (NextValue() != vaCurrency)
        ErrValue();
    ReadValue();
    return static_cast<std::int64_t>(Load(*this, 8));
}

double TReader::ReadDate()
{
    return ReadFloat();
}

AnsiString TReader::ReadString()
{
    const TValueType type = NextValue();
    if (!IsString(type))
        ErrValue();
    if (type == vaWString || type == vaUTF8String)
        return AnsiString(ReadWideString());
    ReadValue();
    if (type == vaString)
        return ReadStr();
    std::vector<std::uint8_t> bytes;
    ReadCounted_(Load(*this, 4), bytes);
    return AnsiString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

WideString TReader::ReadWideString()
{
    const TValueType type = NextValue();
    if (!IsString(type))
        ErrValue();
    if (type == vaString || type == vaLString)
        return WideString(ReadString());
    ReadValue();
    const std::uint64_t count = Load(*this, 4);
    std::vector<std::uint8_t> bytes;
    if (type == vaUTF8String) {
        ReadCounted_(count, bytes);
        return Wide(
            platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    ReadCounted_(2 * count, bytes);
    return Wide(platform::Utf16FromLE(bytes.data(), bytes.size() / 2));
}

char TReader::ReadChar()
{
    const AnsiString text = ReadString();
    if (text.Length() != 1)
        ErrValue();
    return text[0];
}

char16_t TReader::ReadWideChar()
{
    const WideString text = ReadWideString();
    if (text.Length() != 1)
        ErrValue();
    return text[0];
}

AnsiString TReader::ReadIdent()
{
    switch (NextValue()) {
    case vaIdent:
        ReadValue();
        return ReadStr();
    case vaFalse:
        ReadValue();
        return "False";
    case vaTrue:
        ReadValue();
        return "True";
    case vaNil:
        ReadValue();
        return "nil";
    case vaNull:
        ReadValue();
        return "Null";
    default:
        ErrValue();
    }
}

std::uint32_t TReader::ReadSet(const TTypeInfo* setType)
{
    if (NextValue() != vaSet)
        ErrValue();
    ReadValue();
    std::uint32_t bits = 0;
    for (;;) {
        const AnsiString element = ReadStr();
        if (element.IsEmpty())
            return bits;
        const int value = GetEnumValue(setType->CompType, element);
        if (value < 0 || value >= 32)
            ErrValue();
        bits |= std::uint32_t(1) << value;
    }
}

void TReader::SkipValue()
{
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        break;
    case vaList: {
        const Nesting nesting(m_depth);
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        break;
    }
    case vaInt8:
        Skip_(1);
        break;
    case vaInt16:
        Skip_(2);
        break;
    case vaInt32:
    case vaSingle:
        Skip_(4);
        break;
    case vaInt64:
    case vaCurrency:
    case vaDate:
        Skip_(8);
        break;
    case vaExtended:
        Skip_(10);
        break;
    case vaString:
    case vaIdent:
        ReadStr();
        break;
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        Skip_(Load(*this, 4));
        break;
    case vaWString:
        Skip_(2 * Load(*this, 4));
        break;
    case vaSet:
        while (!ReadStr().IsEmpty()) {
        }
        break;
    case vaCollection: {
        const Nesting nesting(m_depth);
        while (!EndOfList()) {
            if (IsInteger(NextValue()))
                SkipValue();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    }
    }
}

void TReader::ReadBinary(std::vector<std::uint8_t>& bytes)
{
    if (NextValue() != vaBinary)
        ErrValue();
    ReadValue();
    ReadCounted_(Load(*this, 4), bytes);
}

// ---- defined properties --------------------------------------------------------------

void TReader::DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc, bool)
{
    if (m_propFound || !readData || !SameText(name, m_propName))
        return;
    m_propFound = true;
    readData(this);
}

void TReader::DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc, bool)
{
    if (m_propFound || !readData || !SameText(name, m_propName))
        return;
    m_propFound = true;
    std::vector<std::uint8_t> bytes;
    ReadBinary(bytes);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.SetPosition(0);
    readData(&stream);
}

// ---- properties ----------------------------------------------------------------------

void TReader::ReadProperty(TPersistent* instance)
{
    const std::int64_t at = TextOffset_();
    const AnsiString path = ReadStr();
    const bool outermost = m_propDepth == 0;
    if (outermost)
        m_faultAt = -1;
    const Restore<int> depth(m_propDepth);
    const Restore<AnsiString> savedPath(m_propPath);
    ++m_propDepth;
    m_propPath = path;
    // An inner property's failure passes out to the outermost, which names it with the
    // line of the innermost.
    const auto wrap = [&](const AnsiString& message) {
        const AnsiString owner = m_reading ? m_reading->Name() : AnsiString();
        const std::int64_t faultAt = m_faultAt >= 0 ? m_faultAt : at;
        m_faultAt = -1;
        return EPropertyRead(
            OnLine_(AnsiString::_Format(Private::ResText(Private::IDS_PROPERTY_READ_ERROR).c_str(), owner,
                                        path, message),
                    faultAt));
    };
    const auto passOut = [&] {
        if (m_faultAt < 0)
            m_faultAt = at;
    };
    try {
        ReadPropPath_(instance, path);
    } catch (const EStreamFormat&) {
        throw;
    } catch (const EPropertyRead&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const Exception& e) {
        if (!outermost) {
            passOut();
            throw;
        }
        throw wrap(e.Message());
    } catch (const std::exception& e) {
        if (!outermost) {
            passOut();
            throw;
        }
        throw wrap(e.what());
    }
}

// Each step of the path but the last names a persistent sub-object; the last is a
// published property of the object reached or, failing that, one its DefineProperties
// declares.
void TReader::ReadPropPath_(TPersistent* instance, const AnsiString& path)
{
    TPersistent* object = instance;
    int start = 0;
    for (int dot = 0; dot < path.Length(); ++dot) {
        if (path[dot] != '.')
            continue;
        const AnsiString step(path.c_str() + start, dot - start);
        const TPropInfo* prop = GetPropInfo(object, step);
        if (!prop)
            ErrRes<EReadError>(Private::IDS_UNKNOWN_PROPERTY, step);
        TPersistent* sub = nullptr;
        if (prop->PropType->Kind == tkClass)
            sub = dynamic_cast<TPersistent*>(prop->Get(object).Object());
        if (!sub || dynamic_cast<TComponent*>(sub))
            ErrRes<EReadError>(Private::IDS_INVALID_PROPERTY_PATH);
        object = sub;
        start = dot + 1;
    }
    const AnsiString name(path.c_str() + start, path.Length() - start);
    if (const TPropInfo* prop = GetPropInfo(object, name)) {
        ReadPropValue_(object, prop);
        return;
    }
    const Restore<AnsiString> savedName(m_propName);
    const Restore<bool> savedFound(m_propFound);
    m_propName = name;
    m_propFound = false;
    object->DefineProperties(this);
    if (!m_propFound)
        ErrRes<EReadError>(Private::IDS_UNKNOWN_PROPERTY, name);
}

void TReader::ReadPropValue_(TPersistent* instance, const TPropInfo* prop)
{
    const TTypeInfo* type = prop->PropType;
    if (type->Kind == tkClass && !Vcl::InheritsFrom(type->ClassType(), TComponent::ClassInfo())) {
        // A collection reads into the one the property holds; no other sub-object has a
        // value of its own (its properties come under dotted names).
        auto* collection = dynamic_cast<TCollection*>(prop->Get(instance).Object());
        if (!collection) {
            if (!prop->Set)
                ErrRes<EReadError>(Private::IDS_READ_ONLY_PROPERTY);
            ErrValue();
        }
        if (NextValue() != vaCollection)
            ErrValue();
        ReadCollection(collection);
        return;
    }
    if (!prop->Set)
        ErrRes<EReadError>(Private::IDS_READ_ONLY_PROPERTY);
    switch (type->Kind) {
    case tkInteger:
        if (NextValue() == vaIdent) {
            const AnsiString ident = ReadIdent();
            const TIdentToInt identToInt = FindIdentToInt(type);
            std::int32_t value = 0;
            if (!identToInt || !identToInt(ident, value))
                ErrValue();
            SetOrdProp(instance, prop, value);
        } else {
            SetOrdProp(instance, prop, ReadInt64());
        }
        break;
    case tkChar:
        SetOrdProp(instance, prop, static_cast<unsigned char>(ReadChar()));
        break;
    case tkWChar:
        SetOrdProp(instance, prop, ReadWideChar());
        break;
    case tkEnumeration: {
        const int value = GetEnumValue(type, ReadIdent());
        if (value < 0)
            ErrValue();
        SetOrdProp(instance, prop, value);
        break;
    }
    case tkSet:
        SetOrdProp(instance, prop, ReadSet(type));
        break;
    case tkFloat:
        SetFloatProp(instance, prop,
                     type->FloatType == ftSingle ? ReadSingle()
                     : type->FloatType == ftCurr ? ReadCurrency()
                                                 : ReadFloat());
        break;
    case tkLString:
        SetStrProp(instance, prop, ReadString());
        break;
    case tkWString:
        SetWideStrProp(instance, prop, ReadWideString());
        break;
    case tkInt64:
        SetInt64Prop(instance, prop, ReadInt64());
        break;
    case tkClass: {
        // A reference: nil clears it, a name waits for its component (vcl_fixups.h).
        if (NextValue() == vaNil) {
            ReadValue();
            SetObjectProp(instance, prop, nullptr);
            break;
        }
        const AnsiString name = ReadIdent();
        Private::AddFixup(
            {m_reading ? m_reading : m_root, instance, prop, name, m_propPath, m_lookupRoot, m_fixupTag});
        break;
    }
    case tkMethod: {
        if (NextValue() == vaNil) {
            ReadValue();
            SetMethodProp(instance, prop, TMethod{});
            break;
        }
        const TMethod method = MethodAddress(m_lookupRoot, ReadIdent());
        if (!method.Assigned())
            ErrValue();
        SetMethodProp(instance, prop, method);
        break;
    }
    }
}

// ---- objects -------------------------------------------------------------------------

void TReader::ReadSignature()
{
    char signature[4];
    Read(signature, 4);
    if (std::memcmp(signature, "TPF0", 4) != 0)
        ErrFormat(Private::IDS_INVALID_STREAM_FORMAT);
}

void TReader::ReadPrefix(TFilerFlags& flags, int& childPos)
{
    flags = {};
    childPos = -1;
    const std::uint8_t prefix = PeekByte_();
    if ((prefix & 0xF0) != 0xF0)
        return;
    ++m_bufPos;
    flags = TFilerFlags::FromBits(prefix & 0x07);
    if (flags.Contains(ffChildPos))
        childPos = ReadInteger();
}

void TReader::ReadCollection(TCollection* collection)
{
    if (NextValue() == vaCollection)
        ReadValue();
    const Nesting nesting(m_depth);
    Private::WithinUpdate(*collection, [&] {
        collection->Clear();
        while (!EndOfList()) {
            if (IsInteger(NextValue()))
                ReadInt64(); // the item's order, which the items' places already tell
            TCollectionItem* item = collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    });
}

// ---- lines of the text ---------------------------------------------------------------

// Where the next byte lies, when the stream carries text lines to name (else -1).
std::int64_t TReader::TextOffset_()
{
    return m_textLines ? Position() : -1;
}

AnsiString TReader::OnLine_(const AnsiString& message, std::int64_t offset) const
{
    const int line = m_textLines && offset >= 0 ? m_textLines->LineAt(offset) : 0;
    if (line <= 0)
        return message;
    return AnsiString::_Format(Private::ResText(Private::IDS_PARSE_ERROR).c_str(), message, line);
}

void TReader::AddLine_(Exception& error, std::int64_t offset) const
{
    error.SetMessage(OnLine_(error.Message(), offset));
}

// The registry's class, else the class of one of the root's published fields.
TClass TReader::FindComponentClass_(const AnsiString& className)
{
    TClass cls = GetClass(className);
    for (TComponent* root : {m_lookupRoot, m_root}) {
        for (TClass c = root && !cls ? root->ClassType() : nullptr; c && !cls; c = c->ParentClass())
            for (const TFieldInfo& field : c->Fields)
                if (SameText(field.FieldClass()->Name, className)) {
                    cls = field.FieldClass();
                    break;
                }
    }
    if (!cls || !cls->CreateComponent || !Vcl::InheritsFrom(cls, TComponent::ClassInfo()))
        ErrRes<EClassNotFound>(Private::IDS_CLASS_NOT_FOUND, className);
    return cls;
}

TComponent* TReader::ReadComponent(TComponent* component)
{
    const Nesting nesting(m_depth);
    const std::int64_t at = TextOffset_();
    TFilerFlags flags;
    int childPos = -1;
    ReadPrefix(flags, childPos);
    const AnsiString className = ReadStr();
    const AnsiString name = ReadStr();
    TComponent* result = component;
    bool made = false;
    try {
        if (!result && flags.Contains(ffInherited)) {
            result = m_owner ? m_owner->FindComponent(name) : nullptr;
            if (!result)
                ErrRes<EReadError>(Private::IDS_ANCESTOR_NOT_FOUND, name);
        } else if (!result) {
            result = FindComponentClass_(className)->CreateComponent(m_owner);
            made = true;
        }
    } catch (Exception& e) {
        AddLine_(e, at);
        throw;
    }
    Private::TrackComponent_(result);
    try {
        result->SetFilerState_(csLoading, true);
        result->SetFilerState_(csReading, true);
        if (flags.Contains(ffInline))
            result->SetFilerState_(csInline, true);
        try {
            if (made)
                result->SetName(name);
            result->SetParentComponent(m_parent);
        } catch (Exception& e) {
            AddLine_(e, at);
            throw;
        }
        {
            const Restore<TComponent*> lookupRoot(m_lookupRoot);
            const Restore<TComponent*> reading(m_reading);
            if (flags.Contains(ffInline))
                m_lookupRoot = result;
            m_reading = result;
            result->ReadState(this);
        }
        result->SetFilerState_(csReading, false);
        if (childPos >= 0)
            (m_parent ? m_parent : m_root)->SetChildOrder(result, childPos);
    } catch (...) {
        if (made)
            result->Free();
        throw;
    }
    if (m_loaded &&
        std::find(m_loaded->items.begin(), m_loaded->items.end(), result) == m_loaded->items.end())
        m_loaded->items.push_back(result);
    return result;
}

void TReader::ReadData(TComponent* instance)
{
    {
        const Restore<TComponent*> reading(m_reading);
        m_reading = instance;
        while (!EndOfList())
            ReadProperty(instance);
        ReadListEnd();
    }
    const Restore<TComponent*> parent(m_parent);
    const Restore<TComponent*> owner(m_owner);
    m_parent = instance->GetChildParent();
    TComponent* childOwner = instance->GetChildOwner();
    m_owner = childOwner ? childOwner : m_root;
    while (!EndOfList())
        ReadComponent(nullptr);
    ReadListEnd();
}

TComponent* TReader::ReadRootComponent(TComponent* root)
{
    ReadSignature();
    const std::int64_t at = TextOffset_();
    TFilerFlags flags;
    int childPos = -1;
    ReadPrefix(flags, childPos);
    const AnsiString className = ReadStr();
    const AnsiString name = ReadStr();
    TOwnedPtr<TComponent> made;
    if (!root) {
        try {
            const TClass cls = FindClass(className);
            if (!cls->CreateComponent || !Vcl::InheritsFrom(cls, TComponent::ClassInfo()))
                ErrRes<EClassNotFound>(Private::IDS_CLASS_NOT_FOUND, className);
            made.reset(cls->CreateComponent(nullptr));
        } catch (Exception& e) {
            AddLine_(e, at);
            throw;
        }
        root = made.get();
    }
    Private::TrackComponent_(root);
    const Restore<TComponent*> savedRoot(m_root);
    const Restore<TComponent*> savedLookupRoot(m_lookupRoot);
    const Restore<TComponent*> savedOwner(m_owner);
    const Restore<TComponent*> savedReading(m_reading);
    const Restore<Private::TrackedList*> savedLoaded(m_loaded);
    const Restore<std::uint64_t> savedTag(m_fixupTag);
    m_root = m_lookupRoot = m_owner = m_reading = root;
    Private::TrackedList loaded;
    loaded.items.push_back(root);
    m_loaded = &loaded;
    m_fixupTag = Private::NewFixupTag();
    try {
        root->SetFilerState_(csLoading, true);
        root->SetFilerState_(csReading, true);
        try {
            if (made)
                root->SetName(name);
            else if (!root->ComponentState().Contains(csDesigning))
                root->SetName(Private::UniqueRootName(root, name));
        } catch (Exception& e) {
            AddLine_(e, at);
            throw;
        }
        root->ReadState(this);
        root->SetFilerState_(csReading, false);
        Private::ResolveFixups(m_fixupTag);
    } catch (...) {
        Private::DropFixups(m_fixupTag);
        Private::AbandonLoaded(loaded);
        throw; // a root made here goes with `made`
    }
    Private::AddGlobalRoot(root);
    if (Private::TrackedList* global = Private::GlobalLoadedList())
        Private::AppendLoaded(*global, loaded);
    else
        Private::CallLoaded(loaded);
    Vcl::GlobalFixupReferences();
    return made ? made.release() : root;
}

} // namespace Vcl
