// The request vocabulary of the thesaurus store: link types, records and the
// requests themselves.
#include "KelmarThes_Requests.h"
#include "KelmarThes_ThesService.h"

#include <Askwell_IteratorStringset.h>
#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarThes_Records.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>
#include <vosk_HashMaps.h>

namespace KelmarThes {

// ---- link types ---------------------------------------------------------------------

namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// The four maps between the link types and their texts. Built when the library is
// loaded and read-only until it is unloaded, so readers on any thread need no lock.
struct LinkTypeTables
{
    // One row per link type fills all four maps at once, so the narrow text, the wide text and
    // both ways back agree by construction. A link type added to the enum needs a row here too, or
    // it has no text and no text leads to it. The wide spelling is also what goes into the RelType
    // property of a saved link and what IsRootLink compares, so changing a text changes the data
    // exchanged with the store.
    LinkTypeTables()
    {
        static constexpr struct
        {
            LinkTypeEnum value;
            const char* narrow;
            const char16_t* wide;
        } kRows[] = {{ParentChild, "ParentChild", u"ParentChild"},
                     {SeeAlso, "SeeAlso", u"SeeAlso"},
                     {Synonym, "Synonym", u"Synonym"}};
        for (const auto& row : kRows) {
            toNarrow.Set(row.value, StringA(row.narrow));
            toWide.Set(row.value, StringW(row.wide));
            fromNarrow.Set(StringA(row.narrow), row.value);
            fromWide.Set(StringW(row.wide), row.value);
        }
    }

    // Keys and values hold the enum as int, which is why the functions below cast on the way in
    // and on the way out.
    vosk::HashMapT<int, StringA> toNarrow;
    vosk::HashMapT<int, StringW> toWide;
    vosk::HashMapT<StringA, int> fromNarrow;
    vosk::HashMapT<StringW, int> fromWide;
};

// Built by a constructor at load time, so the conversions must not be called from the initialisers
// of globals in other source files: the language does not fix which of them runs first.
const LinkTypeTables g_LinkTypes;

} // namespace

// Only the three values listed in the table have an entry. For any other number cast to the enum
// the result is whatever the map's Get yields for a missing key.
StringA EnumToStringA(LinkTypeEnum value)
{
    return g_LinkTypes.toNarrow.Get(static_cast<int>(value));
}

StringW EnumToStringW(LinkTypeEnum value)
{
    return g_LinkTypes.toWide.Get(static_cast<int>(value));
}

// Goes through a local int and writes the output parameter only on a hit, so an unknown text
// returns false and leaves the caller's value as it was. "SeeAlso" gives true and the value
// SeeAlso.
bool StringAToEnum(const Textura::LightStringT<char>& text, LinkTypeEnum& value)
{
    int found = 0;
    if (!g_LinkTypes.fromNarrow.Lookup(StringA(text), found))
        return false;
    value = static_cast<LinkTypeEnum>(found);
    return true;
}

bool StringWToEnum(const Textura::LightStringT<char16_t>& text, LinkTypeEnum& value)
{
    int found = 0;
    if (!g_LinkTypes.fromWide.Lookup(StringW(text), found))
        return false;
    value = static_cast<LinkTypeEnum>(found);
    return true;
}

// Walks the keys of the text-to-value map, so each link type comes up once. The iterator is given
// the address of the static map, not a copy, and callers should not rely on the texts coming in
// the order of the enum.
vosk::IteratorT_<StringA> LinkTypeEnum_GetEnumStringsA()
{
    return vosk::IteratorT_<StringA>(vosk::HashMapKeyIteratorT<StringA, int>(&g_LinkTypes.fromNarrow));
}

vosk::IteratorT_<StringW> LinkTypeEnum_GetEnumStringsW()
{
    return vosk::IteratorT_<StringW>(vosk::HashMapKeyIteratorT<StringW, int>(&g_LinkTypes.fromWide));
}

// Mixes the units of the From ID, then those of the To ID, then the type, rotating after each step
// so that position counts. IDs "A" and "B" give 0x41, rotated to 0x820, then 0x862, rotated to
// 0x10C40; the reverse order ends at 0x10020, so a link and its mirror image differ. Nothing
// separates the two IDs: "AB" with "C" hashes like "A" with "BC", and the equality test has to
// tell them apart.
int HashTableTraits_Link::HashValue(const Link& link)
{
    std::uint32_t h = 0;
    const auto mix = [&h](std::uint32_t v) {
        h ^= v;
        // A rotation by five bits: the top five bits come back at the bottom instead of being
        // lost, so the start of a long ID still counts. It needs the unsigned type, since a right
        // shift of a negative int would bring in sign bits.
        h = (h << 5) | (h >> 27);
    };
    // An empty ID adds nothing to the hash, and its buffer is not read.
    for (int i = 0; i < link.m_IDFrom.Length(); ++i)
        mix(link.m_IDFrom.c_str()[i]);
    for (int i = 0; i < link.m_IDTo.Length(); ++i)
        mix(link.m_IDTo.c_str()[i]);
    mix(static_cast<std::uint32_t>(link.m_Type));
    // Clears the top bit so that the int handed back is never negative: 0xFFFFFFFF becomes
    // 0x7FFFFFFF.
    return static_cast<int>(h & 0x7FFFFFFF);
}

// ---- records --------------------------------------------------------------------------

const Textura::LightStringT<char16_t> g_ThesServiceURI(u"Kelmar/ThesService");
// Stands in the From end of a parent-child link whose To end is a root of the thesaurus. It takes
// the place of a parent ID there, so a root link is stored like any other link: "0" to "A" makes A
// a root.
const Textura::LightStringT<char16_t> g_RootMarkerID(u"0");

// Joined on each call, so the base is read when somebody asks and not while the globals are being
// built.
StringW GetThesServiceNamespace()
{
    return StringW(Askwell::g_ServiceNamespaceBase) + StringW(u"/Kelmar/ThesService/XMLSchema");
}

// Each property is read with a fallback: empty text, a default date or zero. The names are the
// ones ThesNode2Prop_AdapterTraits writes, so both functions must change together; that one also
// writes THES_ID and IsNew, which are not read here.
NodeRecord ReadNodeRecord(const Holdwell::CoPtrC<ZEPT::IProperties>& record)
{
    NodeRecord node;
    node.m_ID = ZEPT::GetStringProperty(record, u"ID", StringW());
    node.m_Descriptor = ZEPT::GetStringProperty(record, u"DESCR", StringW());
    node.m_CreationDate = ZEPT::GetDateTimeProperty(record, u"CRDATE", Chronel::DateTime());
    node.m_OrigID = ZEPT::GetStringProperty(record, u"ORIG_ID", StringW());
    node.m_nChildCount = ZEPT::GetIntProperty(record, u"CHILD_COUNT", 0);
    node.m_nParentLinkCount = ZEPT::GetIntProperty(record, u"PARENT_LINK_COUNT", 0);
    node.m_nExternLinkCount = ZEPT::GetIntProperty(record, u"EXTERN_LINK_COUNT", 0);
    // A comment is stored as a binary column and may come back null or as bytes: any
    // value without a text form reads as no comment.
    node.m_Comment = ZEPT::GetStringProperty(record, u"THES_COMMENT", StringW());
    return node;
}

// Both parts are needed. ParentChild from "0" is a root link, ParentChild from "R1" is an ordinary
// one, and a link of another type is none even if it starts at "0".
bool LinkRecord::IsRootLink() const
{
    return SameUnits(m_RelType, StringW(u"ParentChild")) && SameUnits(m_IDFrom, StringW(g_RootMarkerID));
}

// The type stays a text here and is not checked against the known link types; turning it into the
// enum is left to the caller. The column names differ from the IDFrom, IDTo and RelType that
// Link2Prop_AdapterTraits writes, so a record made there cannot be read back here.
LinkRecord ReadLinkRecord(const Holdwell::CoPtrC<ZEPT::IProperties>& record)
{
    LinkRecord link;
    link.m_RelType = ZEPT::GetStringProperty(record, u"REL_TYPE", StringW());
    link.m_IDTo = ZEPT::GetStringProperty(record, u"ID_TO", StringW());
    link.m_IDFrom = ZEPT::GetStringProperty(record, u"ID_FROM", StringW());
    return link;
}

// The node must not be null, as it is used at once.
Holdwell::CoPtrC<ZEPT::IProperties> ThesNode2Prop_AdapterTraits::Convert(const IThesNode* node)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> record = ZEPT::CreateEditProperties();
    const Holdwell::CoPtrC<IThesaurus> thesaurus = node->GetThesaurus();
    record->SetProperty(u"ID", ZEPT::VariantValue(node->GetID()));
    // A node without a thesaurus still gets the property, with an empty text, so that every node
    // record carries the same set of names.
    record->SetProperty(u"THES_ID", ZEPT::VariantValue(thesaurus ? thesaurus->GetID() : StringW()));
    record->SetProperty(u"DESCR", ZEPT::VariantValue(node->GetDescriptor()));
    record->SetProperty(u"THES_COMMENT", ZEPT::VariantValue(node->GetComment()));
    record->SetProperty(u"CRDATE", ZEPT::VariantValue(node->GetCreationDate()));
    record->SetProperty(u"ORIG_ID", ZEPT::VariantValue(node->GetOrigID()));
    record->SetProperty(u"CHILD_COUNT", ZEPT::VariantValue(node->GetChildCount()));
    record->SetProperty(u"PARENT_LINK_COUNT", ZEPT::VariantValue(node->GetParentLinkCount()));
    record->SetProperty(u"EXTERN_LINK_COUNT", ZEPT::VariantValue(node->GetExternLinkCount()));
    record->SetProperty(u"IsNew", ZEPT::VariantValue(node->IsNew()));
    return Holdwell::CoPtrC<ZEPT::IProperties>(record);
}

// The type travels as its text, not as the number of the enum: a see-also link from C2 to L1
// becomes IDFrom "C2", IDTo "L1", RelType "SeeAlso".
Holdwell::CoPtrC<ZEPT::IProperties> Link2Prop_AdapterTraits::Convert(const Link& link)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> record = ZEPT::CreateEditProperties();
    record->SetProperty(u"IDFrom", ZEPT::VariantValue(link.m_IDFrom));
    record->SetProperty(u"IDTo", ZEPT::VariantValue(link.m_IDTo));
    record->SetProperty(u"RelType", ZEPT::VariantValue(EnumToStringW(link.m_Type)));
    return Holdwell::CoPtrC<ZEPT::IProperties>(record);
}

// ---- requests -------------------------------------------------------------------------

namespace Requests {

namespace {

using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;

// Each call below starts from a fresh request, so no parameter or result of an earlier one carries
// over. The order is fixed: Make, then the parameters, then Execute, and only then the results.
Request Make(ThesService& service, const char16_t* name)
{
    Request request = service.CreateRequest();
    request->SetName(String(name));
    return request;
}

// The C++ type of the argument decides the type under which the value is sent, so pass exactly a
// String, bool or date and not something that merely converts to it.
template <class T>
void Param(const Request& request, const char16_t* name, const T& value)
{
    request->SetParam(String(name), Askwell::QueryValue(value));
}

template <class T>
T Result(const Request& request, const char16_t* name)
{
    T value{};
    ZEPT::Convert(value, request->GetResult(name));
    return value;
}

// A result holding a set or a record: the interface I of the object it holds, with
// the conversion errors of the values when it is null or holds anything else.
template <class I>
Holdwell::CoPtr<I> InterfaceResult(const Request& request, const char16_t* name)
{
    const Askwell::QueryValue value = request->GetResult(name);
    const char* typeName = ZEPT::TypeNameT<Holdwell::CoPtr<I>>::Get().c_str();
    // Null is told apart before the interface is asked for, so that an absent result and one of
    // the wrong type raise different errors. No return follows either error call: both are relied
    // on to raise, and a caller then never receives a null pointer.
    if (value.IsNull())
        ZEPT::ErrConvertNullVariant(typeName);
    const Holdwell::CoPtr<I> object = Askwell::ValueInterface<I>(value);
    if (!object)
        ZEPT::ErrConvert(typeName, value.GetTypeName().c_str());
    return object;
}

Dataset ReadDataset(const Request& request, const char16_t* name)
{
    return InterfaceResult<Askwell::IDataset>(request, name);
}

// True and the record "Properties" when "Result" is true; "Properties" is not read
// otherwise.
bool FoundRecord(const Request& request, Record& record)
{
    // Emptied first, so a variable used for several searches does not keep the previous record
    // when nothing is found or a result cannot be converted.
    record = Record();
    if (!Result<bool>(request, u"Result"))
        return false;
    record = Record(InterfaceResult<ZEPT::IProperties>(request, u"Properties"));
    return true;
}

Dataset NodesOfThesaurus(ThesService& service, const char16_t* name, const String& thesID)
{
    const Request request = Make(service, name);
    Param(request, u"THES_ID", thesID);
    request->Execute();
    return ReadDataset(request, u"Result");
}

} // namespace

// Sends the ID alone, so the search is not narrowed to one thesaurus by this call.
bool FindNodeByID(ThesService& service, const String& id, Record& record)
{
    const Request request = Make(service, u"FindNodeByID");
    Param(request, u"ID", id);
    request->Execute();
    return FoundRecord(request, record);
}

static Dataset SearchByDescriptor(ThesService& service, const char16_t* name, const String& thesID,
                                  const String& descriptor)
{
    const Request request = Make(service, name);
    Param(request, u"THES_ID", thesID);
    Param(request, u"DESCR", descriptor);
    request->Execute();
    return ReadDataset(request, u"Result");
}

Dataset AppendNodesByDescriptor(ThesService& service, const String& thesID, const String& descriptor)
{
    return SearchByDescriptor(service, u"AppendNodesByDescriptor", thesID, descriptor);
}

Dataset AppendNodesBySynonymTarget(ThesService& service, const String& thesID, const String& descriptor)
{
    return SearchByDescriptor(service, u"AppendNodesBySynonymTarget", thesID, descriptor);
}

void GetAllThesData(ThesService& service, const String& thesID, Dataset& nodes, Dataset& links)
{
    const Request request = Make(service, u"GetAllThesData");
    Param(request, u"THES_ID", thesID);
    request->Execute();
    // Both sets are read before either output is settled: the nodes wait in a local, and the links
    // are assigned only once their own reading has succeeded. If one of the results is null or of
    // the wrong type, the caller's two sets stay as they were.
    Dataset readNodes = ReadDataset(request, u"Nodes");
    links = ReadDataset(request, u"NodeLinks");
    nodes = std::move(readNodes);
}

static int CountOfThesaurus(ThesService& service, const char16_t* name, const String& thesID)
{
    const Request request = Make(service, name);
    Param(request, u"THES_ID", thesID);
    request->Execute();
    return Result<int>(request, u"Result");
}

int GetRootNodeCount(ThesService& service, const String& thesID)
{
    return CountOfThesaurus(service, u"GetRootNodeCount", thesID);
}

int GetTreeNodeCount(ThesService& service, const String& thesID)
{
    return CountOfThesaurus(service, u"GetTreeNodeCount", thesID);
}

// Works by the name of the thesaurus, not its ID, and serves for locking and unlocking alike. No
// result is read, so a failure can show only as an error raised by Execute.
void SetThesLock(ThesService& service, const String& thesName, bool lock)
{
    const Request request = Make(service, u"SetThesLock");
    Param(request, u"THES_NAME", thesName);
    Param(request, u"LOCK", lock);
    request->Execute();
}

// Sends the head data always and the four change sets only when they have rows. The source is
// const here, so its change sets are not emptied by this call; that remains the caller's task once
// the call has returned.
void SaveThesaurus(ThesService& service, const IThesSaveSource& source)
{
    const Request request = Make(service, u"SaveThesaurus");
    Param(request, u"ID", source.GetID());
    Param(request, u"Name", source.GetName());
    Param(request, u"SaveDate", source.GetSaveDate());
    Param(request, u"IsNew", source.IsNew());
    Param(request, u"IsDirty", source.IsDirty());
    // The sets wrap the source's live iterators; the source stays alive and unchanged
    // while the request executes.
    const Holdwell::CoPtrC<IUnknown> owner(&source, true);
    // A set without rows is left out of the request instead of being sent empty. AtEnd only looks,
    // so the first row is still there for the dataset, which also receives the owner it depends
    // on.
    const auto rows = [&](const char16_t* name, const vosk::IteratorT_<Record>& it) {
        if (!it.AtEnd())
            Param(request, name, Askwell::WrapAsDataset(it, owner));
    };
    rows(u"DeletedLinks", source.GetDeletedLinks());
    const vosk::IteratorT_<String> deletedNodes = source.GetDeletedThesNodes();
    // A node to be deleted is known by its ID alone, so this set goes as a list of strings and not
    // as records.
    if (!deletedNodes.AtEnd())
        Param(request, u"DeletedThesNodes", Askwell::IteratorStringsetT<String>::Create(deletedNodes));
    rows(u"DirtyThesNodes", source.GetDirtyThesNodes());
    rows(u"InsertedLinks", source.GetInsertedLinks());
    request->Execute();
}

// The thesaurus ID goes under "ID" here, not under "THES_ID" as in the counts and the node lists.
Chronel::DateTime GetThesaurusChangeDate(ThesService& service, const String& thesID)
{
    const Request request = Make(service, u"GetThesaurusChangeDate");
    Param(request, u"ID", thesID);
    request->Execute();
    return Result<Chronel::DateTime>(request, u"Result");
}

Dataset LoadRootNodes(ThesService& service, const String& thesID)
{
    return NodesOfThesaurus(service, u"LoadRootNodes", thesID);
}

Dataset LoadNodes(ThesService& service, NodeList list, const String& thesID, const String& nodeID)
{
    // Indexed by the value of NodeList, so the rows must keep the order of that enum and a new
    // list needs its row in the same place. The parameter names the end of the link at which the
    // given node stands: the parents of C1 are found with ID_TO = C1, as in R1 to C1, and the
    // children of R1 with ID_FROM = R1. See-also needs one row only, since such a pair is stored
    // as two links, one each way.
    static constexpr struct
    {
        const char16_t* request;
        const char16_t* idParam;
    } kLists[] = {{u"LoadParentNodes", u"ID_TO"},
                  {u"LoadChildNodes", u"ID_FROM"},
                  {u"LoadSeeAlsoNodes", u"ID_FROM"},
                  {u"LoadSynonymNodes", u"ID_FROM"},
                  {u"LoadSynonymBackNodes", u"ID_TO"}};
    const auto& entry = kLists[static_cast<int>(list)];
    const Request request = Make(service, entry.request);
    Param(request, u"THES_ID", thesID);
    Param(request, entry.idParam, nodeID);
    request->Execute();
    return ReadDataset(request, u"Result");
}

Holdwell::CoPtr<Askwell::IStringset> GetThesauriNames(ThesService& service)
{
    const Request request = Make(service, u"GetThesauriNames");
    request->Execute();
    return InterfaceResult<Askwell::IStringset>(request, u"Result");
}

bool ThesaurusWithNameExists(ThesService& service, const String& name)
{
    const Request request = Make(service, u"ThesaurusWithNameExists");
    Param(request, u"NAME", name);
    request->Execute();
    return Result<bool>(request, u"Result");
}

// The parameter is spelled "Name" in this request, while FindThesaurusByName and
// ThesaurusWithNameExists send "NAME".
void RemoveThesaurusByName(ThesService& service, const String& name)
{
    const Request request = Make(service, u"RemoveThesaurusByName");
    Param(request, u"Name", name);
    request->Execute();
}

bool FindThesaurusByName(ThesService& service, const String& name, Record& record)
{
    const Request request = Make(service, u"FindThesaurusByName");
    Param(request, u"NAME", name);
    request->Execute();
    return FoundRecord(request, record);
}

// Reads from the current position to the end and leaves the set there, so a second call with the
// same set adds nothing unless it is rewound. A null set counts as empty.
void ReadRows(const Dataset& rows, vosk::InserterT<const Holdwell::CoPtrC<ZEPT::IProperties>&>& receiver)
{
    if (!rows)
        return;
    for (; !rows->AtEnd(); rows->Next())
        receiver.Add(rows->Peek());
}

} // namespace Requests
} // namespace KelmarThes
