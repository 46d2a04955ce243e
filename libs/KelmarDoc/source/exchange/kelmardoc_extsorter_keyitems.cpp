// The typed items of document sort keys: values, comparisons and header forms.
#include <kelmardoc_extsorter_keyitems.h>

#include <Faulter_Errors.h>
#include <KelmarIdx_TermUnit.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>

#include <platform/locale.h>

#include <charconv>
#include <cmath>
#include <string>
#include <typeinfo>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

// Each item class takes its value from a constructor or from FromString and orders itself against
// an item of its own class in CompareSame. Compare is the general way in through an interface
// pointer, while CompareSortKeyItems goes straight to CompareSame when both run-time classes
// match. Headers leave as a braced type name and value through WriteHeader or AppendHeader, which
// both take the value from HeaderValue_. Text values are escaped on that path, so that their
// commas and braces are not read as part of the form when the key is rebuilt.
constexpr const char* kModule = "kelmardoc_extsorter_keyitems";

// Values closer than this are equal floats.
constexpr double kFloatTolerance = 0.00001;

bool IsBlank(const String& text)
{
    // An empty text never enters the loop and so counts as blank; the integer and float items take
    // it as "no value", not as 0.
    for (int i = 0; i < text.Length(); ++i)
        if (!Textura::IsSpace(text[i]))
            return false;
    return true;
}

// The decimal number at the start of the text (the grammar of _GetFloat), rounded
// correctly to the nearest double. A run of digits too long for a double is no
// number either.
bool ReadFloat(const String& text, double& value)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    double approximate = 0.0;
    if (!it._GetFloat(approximate) || !std::isfinite(approximate))
        return false;
    // _GetFloat has settled where the number ends. Only sign, point and digits of that stretch are
    // copied, because std::from_chars accepts neither leading white space nor a plus sign.
    std::string ascii;
    for (const char16_t* p = it.Begin(); p < it.Ptr(); ++p)
        if (*p == u'-' || *p == u'.' || (*p >= u'0' && *p <= u'9'))
            ascii.push_back(static_cast<char>(*p));
    double exact = 0.0;
    const auto result =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), exact, std::chars_format::fixed);
    // If the second conversion fails or is not finite, the first result stands; it was already
    // checked to be finite.
    value = result.ec == std::errc() && std::isfinite(exact) ? exact : approximate;
    return true;
}

[[noreturn]] void ErrNotANumber(const String& text)
{
    // Both FromString callers reach this before they assign their members, so an item whose text
    // is rejected keeps its former value.
    Faulter::ThrowException(u"Couldn't convert from string %s", text.SQuote());
}

// Items without value sort first and equal to one another: true, with the result,
// unless both hold values.
template <class T>
bool OrderedByPresence(const T& a, const T& b, int& result)
{
    if (a.HasValue() && b.HasValue())
        return false;
    // Presence counts as 0 or 1: a blank item against 5 gives 0 - 1 = -1, and two blank items give
    // 0.
    result = static_cast<int>(a.HasValue()) - static_cast<int>(b.HasValue());
    return true;
}

} // namespace

// ---- escaping ---------------------------------------------------------------------------

String EscapeSortKeyText(const String& text)
{
    // Unchanged text is copied in runs, with start at the first unit not yet copied. For "a,b%"
    // the comma at 1 adds "a" and "%2C" and sets start to 2; the percent at 3 adds "b" and "%25",
    // giving "a%2Cb%25".
    String escaped;
    int start = 0;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t* code = nullptr;
        switch (text[i]) {
        case u'%':
            // The percent sign must be escaped too: a literal "%2C" becomes "%252C" and reads back
            // as "%2C", not as a comma.
            code = u"%25";
            break;
        case u',':
            code = u"%2C";
            break;
        case u'{':
            code = u"%7B";
            break;
        case u'}':
            code = u"%7D";
            break;
        default:
            // This continues the for loop, not the switch, so an ordinary unit simply lengthens
            // the pending run.
            continue;
        }
        escaped += Textura::LightStringT<char16_t>(text.c_str() + start, i - start);
        escaped += code;
        start = i + 1;
    }
    // A replacement sets start to at least 1, so 0 means that nothing needed escaping.
    if (start == 0)
        return text;
    escaped += Textura::LightStringT<char16_t>(text.c_str() + start, text.Length() - start);
    return escaped;
}

// The inverse of EscapeSortKeyText, in a single pass so that decoded units are not decoded again:
// "%252C" gives "%" and then the plain "2C". Only the four codes written there, with upper-case
// letters, are recognised; another "%" stays as it is.
String UnescapeSortKeyText(const String& text)
{
    String plain;
    int start = 0;
    // The bound keeps both units after a "%" inside the text; a "%" in the last two places is
    // ordinary text.
    for (int i = 0; i + 2 < text.Length(); ++i) {
        if (text[i] != u'%')
            continue;
        char16_t decoded;
        const char16_t a = text[i + 1];
        const char16_t b = text[i + 2];
        if (a == u'2' && b == u'5')
            decoded = u'%';
        else if (a == u'2' && b == u'C')
            decoded = u',';
        else if (a == u'7' && b == u'B')
            decoded = u'{';
        else if (a == u'7' && b == u'D')
            decoded = u'}';
        else
            continue;
        plain += Textura::LightStringT<char16_t>(text.c_str() + start, i - start);
        plain += Textura::LightStringT<char16_t>(&decoded, 1);
        start = i + 3;
        // Together with the loop's own step this passes the three units of the code.
        i += 2;
    }
    if (start == 0)
        return text;
    plain += Textura::LightStringT<char16_t>(text.c_str() + start, text.Length() - start);
    return plain;
}

// ---- the common frame -----------------------------------------------------------------------

HRESULT DocSortKeyItemBase::AnswerItem_(REFIID iid, void** object, REFIID classId, void* self)
{
    // The derived class passes its own address as self, since this here is only the base part. The
    // reference is added before the pointer is handed out, as COM callers expect to release it.
    if (IsEqualGUID(iid, classId)) {
        static_cast<IStringableLCID*>(this)->AddRef();
        *object = self;
        return S_OK;
    }
    if (Holdwell::AnswerInterface<IStringableLCID>(iid, this, object) ||
        Holdwell::AnswerInterface<ISortObjectItem>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Dereferences other, so null must be ruled out beforehand. The second check is separate because
// an item can report the same type and still be of another class.
void DocSortKeyItemBase::CheckOther_(const Holdwell::CoPtrC<ISortObjectItem>& other, const void* cast) const
{
    if (GetType() != other->GetType())
        Faulter::ThrowAssertException("GetType() == p->GetType()", kModule, __LINE__);
    if (!cast)
        Faulter::ThrowAssertException("!pOther.IsEmpty()", kModule, __LINE__);
}

// The default suits values whose text has no unit of the form in it, such as integers. A class
// whose text may hold commas, braces or percent signs has to escape it in its own version.
String DocSortKeyItemBase::HeaderValue_(unsigned long lcid) const
{
    return ToString(lcid);
}

void DocSortKeyItemBase::WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                                     unsigned long lcid) const
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kModule, __LINE__);
    stream->WriteString(u"{ ");
    stream->WriteString(KelmarDef::EnumToStringW(GetType()));
    stream->WriteChar(u':');
    stream->WriteString(HeaderValue_(lcid));
    // ReadSortKeyItem removes exactly one blank before the closing brace. Without this one, a text
    // value ending in a blank would lose it.
    stream->WriteString(u" }");
}

// Must give the same characters as WriteHeader: DocSortKey::GetHeader uses this way for the item
// classes of this library and the stream for others, and one parser reads both.
void DocSortKeyItemBase::AppendHeader(String& header, unsigned long lcid) const
{
    header += u"{ ";
    header += KelmarDef::EnumToStringW(GetType());
    header += u':';
    header += HeaderValue_(lcid);
    header += u" }";
}

// ---- text -------------------------------------------------------------------------------

DocSortKeyItem_String::DocSortKeyItem_String(const String& text, unsigned long lcid) : m_nLCID(lcid)
{
    String spaced = text;
    // Only construction treats the spaces; FromString takes its text as it stands, so a value read
    // from a header is not altered again.
    spaced.ReplaceSpaces(u' ', true);
    SetText_(spaced);
}

SortObjectItemPtr DocSortKeyItem_String::Create(const String& text, unsigned long lcid)
{
    return SortObjectItemPtr(
        static_cast<ISortObjectItem*>(new Holdwell::UnknownImplT<DocSortKeyItem_String>(text, lcid)));
}

void DocSortKeyItem_String::SetText_(const String& text)
{
    m_Text = text;
    const int length = text.Length();
    // Folding works in place, so it needs its own copy; m_Text must keep the original case for
    // ToString and the header.
    m_Folded.Copy(text.c_str(), length);
    if (length > 0)
        Textura::MakeFolded(m_Folded.str(), length);
    if (Textura::StrCompareBinary(m_Folded.c_str(), length, text.c_str(), length) == 0)
        m_Folded = m_Text;
}

HRESULT DocSortKeyItem_String::QueryInterface_(REFIID iid, void** object)
{
    return AnswerItem_(iid, object, uuidT<DocSortKeyItem_String>::uuid(), this);
}

String DocSortKeyItem_String::ToString(unsigned long) const
{
    return m_Text;
}

void DocSortKeyItem_String::FromString(const String& text, unsigned long)
{
    SetText_(text);
}

int DocSortKeyItem_String::Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const
{
    // An item sorts after a missing one.
    if (other.IsNull())
        return 1;
    return CompareSame(*Other_<DocSortKeyItem_String>(other));
}

int DocSortKeyItem_String::CompareSame(const DocSortKeyItem_String& other) const
{
    // StrCompareIC is the collation of the folded texts: the same answer, without
    // folding both texts again. Equal code units are equal in every collation, so
    // equal folded texts (equal texts among them) need none; and only the folded
    // texts are read, not the texts too: in the sorter's buffer each is a cache miss.
    if (Textura::StrCompareBinary(m_Folded.c_str(), m_Folded.Length(), other.m_Folded.c_str(),
                                  other.m_Folded.Length()) == 0)
        return 0;
    // The user's default locale decides the order. The item's own LCID takes no part, so items
    // built under different languages still compare under one collation.
    return Textura::StrCompareEx(platform::GetUserDefaultLCID(), Textura::SORT_STRINGSORT, m_Folded.c_str(),
                                 m_Folded.Length(), other.m_Folded.c_str(), other.m_Folded.Length());
}

String DocSortKeyItem_String::HeaderValue_(unsigned long) const
{
    return EscapeSortKeyText(m_Text);
}

// ---- alphanumeric ---------------------------------------------------------------------------

SortObjectItemPtr DocSortKeyItem_AlphaNum::Create()
{
    return SortObjectItemPtr(
        static_cast<ISortObjectItem*>(new Holdwell::UnknownImplT<DocSortKeyItem_AlphaNum>));
}

HRESULT DocSortKeyItem_AlphaNum::QueryInterface_(REFIID iid, void** object)
{
    return AnswerItem_(iid, object, uuidT<DocSortKeyItem_AlphaNum>::uuid(), this);
}

String DocSortKeyItem_AlphaNum::ToString(unsigned long) const
{
    return m_Text;
}

void DocSortKeyItem_AlphaNum::FromString(const String& text, unsigned long lcid)
{
    // The binary key serves the order and the text serves display and header, so both must be set
    // together. The language given here shapes the key, which is why it matters again when an item
    // is rebuilt from a header.
    KelmarIdx::BinarySortKeyWriteStream stream(lcid);
    KelmarIdx::WriteTerm_AlphaNum(text, &stream, false);
    m_BinaryKey = stream.GetBinaryKey();
    m_Text = text;
}

int DocSortKeyItem_AlphaNum::Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const
{
    if (other.IsNull())
        return 1;
    return CompareSame(*Other_<DocSortKeyItem_AlphaNum>(other));
}

int DocSortKeyItem_AlphaNum::CompareSame(const DocSortKeyItem_AlphaNum& other) const
{
    // No collation is needed at this point: the language was already applied when the keys were
    // built.
    return m_BinaryKey.CompareBinaryKey(other.m_BinaryKey);
}

String DocSortKeyItem_AlphaNum::HeaderValue_(unsigned long) const
{
    return EscapeSortKeyText(m_Text);
}

// ---- integer ---------------------------------------------------------------------------------

SortObjectItemPtr DocSortKeyItem_Int::Create(int value)
{
    return SortObjectItemPtr(
        static_cast<ISortObjectItem*>(new Holdwell::UnknownImplT<DocSortKeyItem_Int>(value)));
}

HRESULT DocSortKeyItem_Int::QueryInterface_(REFIID iid, void** object)
{
    return AnswerItem_(iid, object, uuidT<DocSortKeyItem_Int>::uuid(), this);
}

String DocSortKeyItem_Int::ToString(unsigned long) const
{
    // An item without value gives empty text, which FromString turns back into an item without
    // value, so the state survives a header.
    String text;
    if (m_bHasValue)
        text.FromInt(m_nValue, 10, false);
    return text;
}

// Decimal, as the index reads integer terms: a leading zero is no octal mark, so
// that zero-padded numbers sort by their value.
void DocSortKeyItem_Int::FromString(const String& text, unsigned long)
{
    if (IsBlank(text)) {
        m_nValue = 0;
        m_bHasValue = false;
        return;
    }
    Textura::StringIteratorW it(text.c_str(), text.Length());
    int value = 0;
    // Base 10 is explicit: "012" is 12, where an octal reading would give 10.
    if (!it._GetInt(value, 10))
        ErrNotANumber(text);
    m_nValue = value;
    m_bHasValue = true;
}

int DocSortKeyItem_Int::Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const
{
    if (other.IsNull())
        return 1;
    return CompareSame(*Other_<DocSortKeyItem_Int>(other));
}

int DocSortKeyItem_Int::CompareSame(const DocSortKeyItem_Int& other) const
{
    int result = 0;
    if (OrderedByPresence(*this, other, result))
        return result;
    // Compared, not subtracted: the difference of a large negative and a positive int could
    // overflow and turn the order round.
    return m_nValue > other.m_nValue ? 1 : (m_nValue < other.m_nValue ? -1 : 0);
}

// ---- float -----------------------------------------------------------------------------------

SortObjectItemPtr DocSortKeyItem_Float::Create(double value)
{
    return SortObjectItemPtr(
        static_cast<ISortObjectItem*>(new Holdwell::UnknownImplT<DocSortKeyItem_Float>(value)));
}

HRESULT DocSortKeyItem_Float::QueryInterface_(REFIID iid, void** object)
{
    return AnswerItem_(iid, object, uuidT<DocSortKeyItem_Float>::uuid(), this);
}

String DocSortKeyItem_Float::ToString(unsigned long) const
{
    String text;
    if (m_bHasValue)
        text.FromFloat(m_dValue, 6);
    return text;
}

void DocSortKeyItem_Float::FromString(const String& text, unsigned long)
{
    if (IsBlank(text)) {
        m_dValue = 0.0;
        m_bHasValue = false;
        return;
    }
    double value = 0.0;
    if (!ReadFloat(text, value))
        ErrNotANumber(text);
    m_dValue = value;
    m_bHasValue = true;
}

// Six decimals are cut, not rounded: where they do not read back as the value, the
// header carries the shortest decimal form that does, so that a key read from a
// run file holds the very value written.
String DocSortKeyItem_Float::HeaderValue_(unsigned long lcid) const
{
    String text = ToString(lcid);
    double back = 0.0;
    // The test is exact equality, not kFloatTolerance. For 0.1234567 the six decimals give
    // 0.123456, which reads back as another value, so the longer form is written.
    if (!m_bHasValue || (ReadFloat(text, back) && back == m_dValue))
        return text;
    // Fixed notation has no exponent, so extreme doubles run to more than 300 characters; the
    // buffer leaves room for them. std::to_chars writes no terminating zero, hence the explicit
    // length below.
    char digits[512];
    const auto result = std::to_chars(digits, digits + sizeof digits, m_dValue, std::chars_format::fixed);
    return String(digits, static_cast<int>(result.ptr - digits));
}

int DocSortKeyItem_Float::Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const
{
    if (other.IsNull())
        return 1;
    return CompareSame(*Other_<DocSortKeyItem_Float>(other));
}

int DocSortKeyItem_Float::CompareSame(const DocSortKeyItem_Float& other) const
{
    int result = 0;
    if (OrderedByPresence(*this, other, result))
        return result;
    const double d = m_dValue - other.m_dValue;
    // Values 1.000001 and 1.000009 differ by 0.000008 and count as equal, which lets the next item
    // of the key decide.
    if (std::fabs(d) < kFloatTolerance)
        return 0;
    return d > 0.0 ? 1 : -1;
}

// ---- pairs of items -------------------------------------------------------------------------

namespace {

template <class T>
bool CompareAs(const std::type_info& type, const ISortObjectItem& item, const ISortObjectItem& other,
               int& result)
{
    // Matches the exact implementation class, so a class derived from T is left to its own
    // Compare. The casts below rely on the caller having found both items to be of one class.
    if (type != typeid(Holdwell::UnknownImplT<T>))
        return false;
    result = static_cast<const T&>(item).CompareSame(static_cast<const T&>(other));
    return true;
}

} // namespace

int CompareSortKeyItems(const ISortObjectItem& item, const SortObjectItemPtr& other)
{
    if (!other.IsNull()) {
        const ISortObjectItem& that = *other;
        const std::type_info& type = typeid(item);
        int result = 0;
        // The class check must come first, since CompareAs looks only at the type of the first
        // item. The chain stops at the first class that matches, with result filled in.
        if (type == typeid(that) && (CompareAs<DocSortKeyItem_String>(type, item, that, result) ||
                                     CompareAs<DocSortKeyItem_Int>(type, item, that, result) ||
                                     CompareAs<DocSortKeyItem_Float>(type, item, that, result) ||
                                     CompareAs<DocSortKeyItem_AlphaNum>(type, item, that, result)))
            return result;
    }
    // Reached for a null partner, for two different classes and for classes not listed above; the
    // item's own Compare then deals with them.
    return item.Compare(Holdwell::CoPtrC<ISortObjectItem>(other));
}

} // namespace KelmarDoc
