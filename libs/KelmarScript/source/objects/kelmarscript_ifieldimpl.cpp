/*
 * Lets a script read and change one document field: its value, labels, child fields, the dates of
 * a time range and the filter of a combo box list. The constructor registers the member names
 * before Init, and vInvoke holds a table from the same names to member functions, so a new member
 * needs an entry in both. Those functions take the field through GetField, stop when there is
 * none, and leave the common work to the helpers at the top. Objects given back to the script are
 * made with the object storage, so SetObjectStorage has to come before such calls.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_ifieldimpl.h>

#include <Askwell_Query.h>
#include <Chronel_Date.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <KelmarLtm_TimeRange.h>
#include <Ledgerly_LogFile.h>
#include <Vexbind_ComVariant.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_listsource_helpers.h>
#include <kelmardoc_persistentdocument.h>
#include <vosk_RTF.h>

#include <platform/variant.h>

#include <cstdio>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::IFieldImpl";
constexpr const char* kFile = "source\\kelmarscript_ifieldimpl";

using Actwell::SourceArgument;
using String = IFieldImpl::String;
using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

// The language of the definition set that owns the field's definition; 0 (the
// set's own) for a field without one.
unsigned long LanguageOf(const KelmarDoc::Field& field)
{
    const FieldDefPtrC def = field.GetFieldDef();
    if (def.IsNull())
        return 0;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = def->GetDefinitionSet();
    return set.IsNull() ? 0 : set->GetLanguage();
}

// A value as the program log shows it: in double quotes, a double quote or backslash
// after a backslash, and line ends and the other control characters escaped, so that
// a value never starts a line of its own in the log.
String LogText(const String& value)
{
    String text(u"\"");
    // The loop goes by UTF-16 units. Both halves of a surrogate pair lie above the escaped ranges,
    // so they are copied unchanged and the pair stays whole.
    for (int i = 0; i < value.Length(); ++i) {
        const char16_t c = value[i];
        if (c == u'"' || c == u'\\') {
            text += u'\\';
            text += c;
        } else if (c == u'\r') {
            text += u"\\r";
        } else if (c == u'\n') {
            text += u"\\n";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // The units that get here are at most 0x9F, so two hex digits are enough: a tab
            // becomes \x09 and U+0085 becomes \x85. That is four characters and the closing zero,
            // which fits the eight bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            for (const char* h = hex; *h; ++h)
                text += static_cast<char16_t>(*h);
        } else {
            text += c;
        }
    }
    text += u'"';
    return text;
}

// The one line a changed value writes; a sensitive field's values stay out of it.
void LogChangedValue(const KelmarDoc::Field& field, const String& before, const String& after)
{
    const FieldDefPtrC def = field.GetFieldDef();
    // Sensitivity is a mark on the definition, so it can only be known for a field that has one.
    const bool sensitive = !def.IsNull() && def->IsSensitive();
    // Stays empty when the field has no definition or the definition has no segment; the log then
    // shows an empty pair of quotes.
    String segment;
    if (!def.IsNull()) {
        const Holdwell::CoPtrC<KelmarDef::ISegment> owner = def->GetSegment();
        if (!owner.IsNull())
            segment = owner->GetID();
    }
    // The quotes are part of this text because it doesn't go through LogText. It is the same for a
    // short, a long and an empty value, so the line doesn't give away the length either.
    const String hidden(u"\"***\"");
    Ledgerly::WriteLogFmt(u" :> Field.SetValue(), %s->%s, TagID=%s, StringW=%s",
                          sensitive ? hidden : LogText(before), sensitive ? hidden : LogText(after),
                          LogText(field.GetTagID()), LogText(segment));
}

// The value without rich text, with CR LF line ends and without the blanks at its
// ends (only U+0020: a tab or line end at an end stays).
String PlainText(const String& value)
{
    const Textura::LightStringT<char16_t> text(value.c_str(), value.Length());
    // Both branches ask for the same line end, so the result doesn't depend on whether the value
    // was rich text. Trimming has to come after this step, as blanks inside the rich text source
    // are not yet the blanks of the shown text.
    const String plain = value.IsRichText() ? vosk::RTFToPlain(text, vosk::rtfLineEndScript)
                                            : vosk::AdaptEOL(text, vosk::rtfLineEndScript);
    // The kept text is the half-open range from first to last. For two blanks, "ab" and one blank,
    // first goes to 2 and last from 5 to 4, which leaves 2 characters. For a text of blanks only,
    // first meets last, the second loop doesn't run and the result is empty.
    int first = 0, last = plain.Length();
    while (first < last && plain[first] == u' ')
        ++first;
    while (last > first && plain[last - 1] == u' ')
        --last;
    return String(plain.c_str() + first, last - first);
}

// The argument of ChildField and ContainsChildField: a position when it converts to
// a 16-bit number (so the text "3" is position 3), else a tag ID.
struct ChildArgument
{
    bool isPosition = false;
    int position = 0;
    String tag;
};

HRESULT ReadChildArgument(WORD flags, DISPPARAMS* params, ChildArgument& child)
{
    // The helper's own error code is dropped: each failure of this check reaches the script as a
    // wrong parameter count.
    if (FAILED(Private::CheckMethod(flags, params, 1)))
        return DISP_E_BADPARAMCOUNT;
    const VARIANT& argument = SourceArgument(params, 0);
    Vexbind::ComVariant position;
    // The conversion writes to a variant of its own, so the script's argument stays as it was. The
    // range is -32768 to 32767: the text "40000" doesn't fit, the conversion fails and the text is
    // taken as a tag ID. An empty variant converts to 0 and so means the first child.
    if (SUCCEEDED(VariantChangeType(&position, &argument, 0, VT_I2))) {
        child.isPosition = true;
        child.position = position.iVal;
        return S_OK;
    }
    return Private::ReadText(argument, child.tag);
}

// The child the argument names: for a position, empty outside 0 … count - 1; for a
// tag ID the first child of the tag, made when the definition allows one (else the
// document layer raises).
KelmarDoc::FieldPtr FindChild(KelmarDoc::Field& field, const ChildArgument& child)
{
    if (!child.isPosition)
        return field.GetChildField(child.tag);
    // The position is checked here, so the document layer is asked only for children that exist:
    // with three children, 0 to 2 pass and -1 or 3 gives an empty pointer.
    if (child.position < 0 || child.position >= field.GetChildFieldCount())
        return {};
    return field.GetChildField(child.position);
}

// The value list of a combo box with an SQL list, for the language; empty for any
// other field.
KelmarDef::ListSourcePtr SqlComboList(KelmarDoc::Field& field, unsigned long language)
{
    // The display type is tested before the list is fetched, so a field that is no combo box never
    // has its list source looked up.
    const FieldDefPtrC def = field.GetFieldDef();
    if (def.IsNull() || def->GetDisplayType() != KelmarDef::dtComboBox)
        return {};
    KelmarDef::ListSourcePtr list = field.GetListSource(language);
    if (list.IsNull() || (list->GetType() != KelmarDef::lstSQL && list->GetType() != KelmarDef::lstSQL2))
        return {};
    return list;
}

// Asks the list for one of its SQL interfaces. The caller picks the interface by the list's type,
// so a list that doesn't answer breaks an assumption of this code and is raised as an assertion,
// not returned as an error.
template <class I>
Holdwell::CoPtr<I> ListAs(const KelmarDef::ListSourcePtr& list)
{
    // The return code of the query isn't looked at; the pointer starts as null and tells whether
    // the interface was given.
    void* answer = nullptr;
    list->QueryInterface(uuidT<I>::uuid(), &answer);
    if (!answer)
        Faulter::ThrowAssertException("pList != NULL", kFile, __LINE__);
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

// The two SQL list types keep their filter behind different interfaces. Whatever isn't lstSQL is
// taken for lstSQL2, so pass only a list that came from SqlComboList, which lets no other type
// through.
String FilterOf(const KelmarDef::ListSourcePtr& list)
{
    return list->GetType() == KelmarDef::lstSQL ? ListAs<KelmarDef::ISQLListSource>(list)->GetFilter()
                                                : ListAs<KelmarDef::ISQLListSource2>(list)->GetFilter();
}

// The same choice of interface as in FilterOf, with the same condition on the list. The filter is
// stored as given; checking it is up to the caller.
void SetFilterOf(const KelmarDef::ListSourcePtr& list, const String& filter)
{
    if (list->GetType() == KelmarDef::lstSQL)
        ListAs<KelmarDef::ISQLListSource>(list)->SetFilter(filter);
    else
        ListAs<KelmarDef::ISQLListSource2>(list)->SetFilter(filter);
}

// Gives the script object for a block or document, or null when the object or the storage is
// missing. The caller gets a reference of its own and has to release it or pass it on.
template <class Object>
IDispatch* InterfaceOf(const Actwell::ScriptProcessorPtr& storage, const Object& object)
{
    if (storage.IsNull() || object.IsNull())
        return nullptr;
    Vexbind::ComVariant made;
    Private::ReturnObject(storage, object, &made);
    IDispatch* dispatch = made.pdispVal;
    // The local variant releases its reference when it goes out of scope, so the returned pointer
    // needs one more.
    dispatch->AddRef();
    return dispatch;
}

// Block and Document: a null object rather than a failure where there is none.
HRESULT StoreInterface(IDispatch* dispatch, VARIANT* result)
{
    // The reference made by InterfaceOf moves into the result without another AddRef. When the
    // caller wants no result it is released here, or the object would leak. The variant is
    // overwritten without being cleared, so it must hold nothing that needs releasing.
    if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = dispatch;
    } else if (dispatch) {
        dispatch->Release();
    }
    return S_OK;
}

// These two overloads let ReadOnly store whatever its reader returns. A reader has to return a
// String or a bool: a raw character pointer or an int would convert to bool more readily than to
// String and be stored as True or False.
void Store(VARIANT* result, const String& text)
{
    Private::StoreText(result, text);
}

void Store(VARIANT* result, bool value)
{
    Private::StoreBool(result, value);
}

// A read-only property whose value `read(field)` gives.
template <class Read>
HRESULT ReadOnly(const KelmarDoc::FieldPtr& field, WORD flags, VARIANT* result, EXCEPINFO* excepInfo,
                 WORD code, const char16_t* shownName, Read read)
{
    // Without a field the member is reported as not found, before the call kind is looked at.
    if (field.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, code, shownName, [&] {
        Store(result, read(*field));
        return S_OK;
    });
}

// A text property that a script reads as `read(field)` and writes with `write(field,
// text)`; the written text may be empty.
template <class Read, class Write>
HRESULT TextProperty(const KelmarDoc::FieldPtr& field, WORD flags, DISPPARAMS* params, VARIANT* result,
                     Read read, Write write)
{
    if (field.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // Reading is tested first, so a call that carries both the get and the method flag, as script
    // callers may send, is a read.
    if (flags & DISPATCH_PROPERTYGET) {
        Private::StoreText(result, read(*field));
        return S_OK;
    }
    // Only a plain put is a write; a call with nothing but the put-by-reference flag is refused
    // here.
    if (!(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_BADPARAMCOUNT;
    // The text is read completely before the field is touched, so an argument that can't be read
    // leaves the old value in place.
    String value;
    if (HRESULT hr = Private::ReadWrittenText(params, value); FAILED(hr))
        return hr;
    write(*field, value);
    return S_OK;
}

} // namespace

IFieldImpl::IFieldImpl(KelmarDoc::Field* field) : m_pField(field)
{
    AddProperty(u"Document", VT_DISPATCH);
    AddProperty(u"Block", VT_DISPATCH);
    AddProperty(u"Value", VT_BSTR);
    AddProperty(u"Path", VT_BSTR);
    AddProperty(u"PlainValue", VT_BSTR);
    AddProperty(u"TagID", VT_BSTR);
    AddProperty(u"ChildFieldCount", VT_BSTR);
    AddProperty(u"DisplayLabel", VT_BSTR);
    AddProperty(u"IsRichText", VT_BOOL);
    AddProperty(u"DefIsRichText", VT_BOOL);
    AddMethod(u"ChildField", DISPATCH_METHOD);
    AddMethod(u"ContainsChildField", DISPATCH_METHOD);
    AddMethod(u"FindField", DISPATCH_METHOD);
    AddProperty(u"StartDate", VT_BSTR);
    AddProperty(u"EndDate", VT_BSTR);
    AddProperty(u"Filter", VT_BSTR);
    Init();
}

IFieldImpl::~IFieldImpl()
{
    m_pObjectStorage = nullptr;
    m_pField.Reset();
}

Holdwell::AutoPtr<KelmarDoc::Field> IFieldImpl::GetField()
{
    // Self is asked only of a field that is there; otherwise the result is an empty pointer, which
    // the members test before they use it.
    return m_pField.Get() ? m_pField->Self() : Holdwell::AutoPtr<KelmarDoc::Field>();
}

Holdwell::AutoPtrC<KelmarDoc::Field> IFieldImpl::GetField() const
{
    const KelmarDoc::Field* field = m_pField.Get();
    return field ? field->Self() : Holdwell::AutoPtrC<KelmarDoc::Field>();
}

void IFieldImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

// The reference returned belongs to the caller. Null means that there is no field, no block or no
// object storage yet; the three cases can't be told apart from outside.
IDispatch* IFieldImpl::GetBlockInterface()
{
    const KelmarDoc::FieldPtr field = GetField();
    return field.IsNull() ? nullptr : InterfaceOf(m_pObjectStorage, field->GetBlock());
}

IDispatch* IFieldImpl::GetDocumentInterface()
{
    const KelmarDoc::FieldPtr field = GetField();
    return field.IsNull() ? nullptr : InterfaceOf(m_pObjectStorage, field->GetDocument());
}

HRESULT IFieldImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    // The entries point to member functions and not to an object, so one static table serves every
    // field object, and the object itself is passed along with each call.
    static const Private::Member<IFieldImpl> kMembers[] = {
        {u"Value", &IFieldImpl::ValuePropertyImpl},
        {u"Block", &IFieldImpl::BlockPropertyImpl},
        {u"ChildField", &IFieldImpl::ChildFieldMethodImpl},
        {u"ChildFieldCount", &IFieldImpl::ChildFieldCountPropertyImpl},
        {u"ContainsChildField", &IFieldImpl::ContainsChildFieldMethodImpl},
        {u"Document", &IFieldImpl::DocumentPropertyImpl},
        {u"EndDate", &IFieldImpl::EndDate_PropertyImpl},
        {u"Filter", &IFieldImpl::Filter_PropertyImpl},
        {u"Path", &IFieldImpl::Path_PropertyImpl},
        {u"PlainValue", &IFieldImpl::PlainValue_PropertyImpl},
        {u"StartDate", &IFieldImpl::StartDate_PropertyImpl},
        {u"TagID", &IFieldImpl::TagIDPropertyImpl},
        {u"FindField", &IFieldImpl::FindField_MethodImpl},
        {u"DisplayLabel", &IFieldImpl::DisplayLabel_PropertyImpl},
        {u"IsRichText", &IFieldImpl::IsRichText_PropertyImpl},
        {u"DefIsRichText", &IFieldImpl::DefIsRichText_PropertyImpl},
    };
    return Private::CallMember(*this, kMembers, name, flags, params, result, excepInfo);
}

HRESULT IFieldImpl::DocumentPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    // Without a field this succeeds and leaves the result untouched, unlike the text properties,
    // which report the member as not found. BlockPropertyImpl, ChildFieldCountPropertyImpl,
    // ChildFieldMethodImpl and ContainsChildFieldMethodImpl do the same.
    if (GetField().IsNull())
        return S_OK;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10023, u"Field.Document",
                                     [&] { return StoreInterface(GetDocumentInterface(), result); });
}

HRESULT IFieldImpl::BlockPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    if (GetField().IsNull())
        return S_OK;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10024, u"Field.Block",
                                     [&] { return StoreInterface(GetBlockInterface(), result); });
}

HRESULT IFieldImpl::ValuePropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    return TextProperty(
        GetField(), flags, params, result, [](const KelmarDoc::Field& field) { return field.GetValue(); },
        [](KelmarDoc::Field& field, const String& value) {
            // The old value has to be fetched before SetValue replaces it. The log line is written
            // before the change, so it is there even when SetValue raises.
            const String before = field.GetValue();
            if (before != value)
                LogChangedValue(field, before, value);
            // The value is set even when it equals the old one; only the log line depends on a
            // difference.
            field.SetValue(value);
        });
}

// Only reading goes through PlainText. Writing stores the text just as given, so the two need not
// match: " ab " written here reads back as "ab", while Value still gives it with its blanks.
HRESULT IFieldImpl::PlainValue_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    return TextProperty(
        GetField(), flags, params, result,
        [](const KelmarDoc::Field& field) { return PlainText(field.GetValue()); },
        [](KelmarDoc::Field& field, const String& value) { field.SetValue(value); });
}

HRESULT IFieldImpl::Path_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return ReadOnly(GetField(), flags, result, excepInfo, 10021, u"Field.Path",
                    [](const KelmarDoc::Field& field) { return field.GetPath(); });
}

HRESULT IFieldImpl::TagIDPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return ReadOnly(GetField(), flags, result, excepInfo, 10021, u"Field.TagID",
                    [](const KelmarDoc::Field& field) { return field.GetTagID(); });
}

HRESULT IFieldImpl::DisplayLabel_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return ReadOnly(GetField(), flags, result, excepInfo, 10021, u"Field.DisplayLabel",
                    [](const KelmarDoc::Field& field) { return field.GetDisplayLabel(LanguageOf(field)); });
}

HRESULT IFieldImpl::IsRichText_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return ReadOnly(GetField(), flags, result, excepInfo, 10006, u"Field.IsRichText",
                    [](const KelmarDoc::Field& field) { return field.GetValue().IsRichText(); });
}

HRESULT IFieldImpl::DefIsRichText_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    // Asks how the definition shows the field, whereas IsRichText asks what the present value is.
    // A rich edit field that holds plain text answers True here and False there; a field without a
    // definition answers False.
    return ReadOnly(GetField(), flags, result, excepInfo, 10006, u"Field.DefIsRichText",
                    [](const KelmarDoc::Field& field) {
                        const FieldDefPtrC def = field.GetFieldDef();
                        const KelmarDef::DisplayTypeEnum type =
                            def.IsNull() ? KelmarDef::dtUndefined : def->GetDisplayType();
                        return type == KelmarDef::dtRichEdit || type == KelmarDef::dtRichEdit1;
                    });
}

HRESULT IFieldImpl::ChildFieldCountPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result,
                                                EXCEPINFO* excepInfo)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return S_OK;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10022, u"Field.ChildFieldCount", [&] {
        Private::StoreInt(result, field->GetChildFieldCount());
        return S_OK;
    });
}

HRESULT IFieldImpl::ChildFieldMethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* excepInfo)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return S_OK;
    ChildArgument child;
    if (HRESULT hr = ReadChildArgument(flags, params, child); FAILED(hr))
        return hr;
    // With a tag ID this can add the child to the field, so a read by tag may change the document;
    // a position only looks.
    const KelmarDoc::FieldPtr found = FindChild(*field, child);
    if (!found.IsNull())
        return Private::ReturnObject(m_pObjectStorage, found, result);
    // Filled only for a position, as the tag is a text already. Position 5 in a field with two
    // children gives error 10025 with index ="5" and the tag ID of this field; a tag ID gives
    // 10026.
    String named;
    if (child.isPosition)
        named.FromInt(child.position);
    const String description = (child.isPosition ? u"\nChild field with index =\"" + named
                                                 : u"\nChild field with TagID =\"" + child.tag) +
                               u"\" doesn't exist in current field with TagID=\"" + field->GetTagID() + u"\"";
    return Private::ErrWithText(excepInfo, kSource, child.isPosition ? 10025 : 10026, description);
}

// Takes the same argument as ChildField and looks through the same FindChild, but a position
// outside the range is the answer False and not an error.
HRESULT IFieldImpl::ContainsChildFieldMethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return S_OK;
    ChildArgument child;
    if (HRESULT hr = ReadChildArgument(flags, params, child); FAILED(hr))
        return hr;
    // A position answers what ChildField would find there, position 0 included.
    Private::StoreBool(result, !FindChild(*field, child).IsNull());
    return S_OK;
}

HRESULT IFieldImpl::FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::AnswerIntoVariable(flags, params, result, false, kFile,
                                       [&](const String& tag, VARIANT& variable) {
                                           // Starts empty, and StoreFound is called whether or not
                                           // the search finds a field, so the script's variable is
                                           // handled in both cases. The returned flag is the
                                           // answer of the search itself.
                                           KelmarDoc::FieldPtr found;
                                           const bool any = field->FindChildField(tag, found, true);
                                           Private::StoreFound(m_pObjectStorage, found, variable);
                                           return any;
                                       });
}

// StartDate and EndDate share this code and differ only in the name shown in errors and in the end
// of the range that is read.
HRESULT IFieldImpl::DateImpl(WORD flags, VARIANT* result, EXCEPINFO* excepInfo, bool start)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    const char16_t* shownName = start ? u"Field.StartDate" : u"Field.EndDate";
    const FieldDefPtrC def = field->GetFieldDef();
    // The field type is tested before the call kind, so an attempt to write StartDate of a text
    // field gets the error about TimeRange fields and not the one for a read-only property.
    if (def.IsNull() || def->GetType() != KelmarDef::ttTimeRange)
        return Private::ErrWithText(excepInfo, kSource, 10000,
                                    u"\"" + String(shownName) +
                                        u"\" property available only for TimeRange fields");
    return Private::ReadOnlyProperty(
        flags, excepInfo, kSource, 10106, shownName,
        [&] {
            // The range is worked out anew from the field's text at each read and not kept, so it
            // follows every change of Value. The text is read in the language of the definition
            // set.
            const KelmarLtm::TimeRange range(field->GetValue(), LanguageOf(*field));
            const Chronel::Date date = start ? range.GetStartDate() : range.GetEndDate();
            Private::StoreText(result, date.ToStringW(0x0400));
            return S_OK;
        },
        DISP_E_TYPEMISMATCH);
}

HRESULT IFieldImpl::StartDate_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return DateImpl(flags, result, excepInfo, true);
}

HRESULT IFieldImpl::EndDate_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return DateImpl(flags, result, excepInfo, false);
}

HRESULT IFieldImpl::Filter_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const KelmarDoc::FieldPtr field = GetField();
    if (field.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // As in TextProperty, get wins over put when both flags are set.
    const bool read = flags & DISPATCH_PROPERTYGET;
    if (!read && !(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_TYPEMISMATCH;
    String filter;
    // The new filter is read before the list is looked up, so a bad argument is reported first,
    // whatever kind of field this is.
    if (!read) {
        if (HRESULT hr = Private::ReadWrittenText(params, filter); FAILED(hr))
            return hr;
    }
    // One language serves for fetching the list and for setting it again below; with two different
    // ones the changed list could land under another language than it came from.
    const unsigned long language = LanguageOf(*field);
    const KelmarDef::ListSourcePtr list = SqlComboList(*field, language);
    if (list.IsNull())
        return Private::ErrWithText(excepInfo, kSource, 10106,
                                    u"\"Field.Filter\" property is available only for FieldControls with "
                                    u"DisplayType=\"ComboBox\" and ListSourceType=\"SQL\"");
    if (read) {
        Private::StoreText(result, FilterOf(list));
        return S_OK;
    }
    // The list is the definition's own: the new filter holds for every field of it.
    if (filter != FilterOf(list)) {
        // A filter that would not parse into a query of bound parameters is refused
        // (raised) before it reaches the list that every such field shares.
        if (!filter.IsEmpty() && field->GetDocument_() && field->GetDocument_()->AsPersistentDocument())
            KelmarDoc::ListSource_FilterParser(field).Run(filter);
        // Has to stay after the parser: once the filter is set here, a refusal would come too late
        // for the other fields that share the list. An empty filter has nothing to parse and comes
        // straight here.
        SetFilterOf(list, filter);
        field->SetListSource(language, list);
    }
    // Also reached when the written filter equals the present one; the list is then neither parsed
    // nor set again.
    return S_OK;
}

} // namespace KelmarScript
