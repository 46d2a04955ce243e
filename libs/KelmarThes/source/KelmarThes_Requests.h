// Every request of the thesaurus store, made, sent and read in one place. Each
// function makes a new request through the service (URI and namespace set), sets
// the name and the parameters in the vocabulary's order, executes it and reads its
// results; errors of the service, the handler or the transport pass unchanged, and
// a missing or mistyped result raises the value conversion errors.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <KelmarThes_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Inserters.h>

namespace ZEPT {
struct IProperties;
}

namespace KelmarThes {

class ThesService;

namespace Requests {

using String = Textura::StringT<char16_t>;
using Dataset = Holdwell::CoPtr<Askwell::IDataset>;
using Record = Holdwell::CoPtrC<ZEPT::IProperties>;

// The five neighbour lists of a node and their requests.
enum class NodeList
{
    Parents,      // "LoadParentNodes", the node as "ID_TO"
    Children,     // "LoadChildNodes", "ID_FROM"
    SeeAlso,      // "LoadSeeAlsoNodes", "ID_FROM"
    Synonyms,     // "LoadSynonymNodes", "ID_FROM"
    SynonymsBack, // "LoadSynonymBackNodes", "ID_TO"
};

// True and the node record when a node has the ID.
bool FindNodeByID(ThesService& service, const String& id, Record& record);
Dataset AppendNodesByDescriptor(ThesService& service, const String& thesID, const String& descriptor);
Dataset AppendNodesBySynonymTarget(ThesService& service, const String& thesID, const String& descriptor);
void GetAllThesData(ThesService& service, const String& thesID, Dataset& nodes, Dataset& links);
int GetRootNodeCount(ThesService& service, const String& thesID);
int GetTreeNodeCount(ThesService& service, const String& thesID);
void SetThesLock(ThesService& service, const String& thesName, bool lock);
// The parameters come from the save source; the four change sets are sent only when
// they are not empty and are read while the request executes.
void SaveThesaurus(ThesService& service, const IThesSaveSource& source);
Chronel::DateTime GetThesaurusChangeDate(ThesService& service, const String& thesID);
Dataset LoadRootNodes(ThesService& service, const String& thesID);
Dataset LoadNodes(ThesService& service, NodeList list, const String& thesID, const String& nodeID);
Holdwell::CoPtr<Askwell::IStringset> GetThesauriNames(ThesService& service);
bool ThesaurusWithNameExists(ThesService& service, const String& name);
void RemoveThesaurusByName(ThesService& service, const String& name);
// True and the thesaurus record when a stored thesaurus has the name.
bool FindThesaurusByName(ThesService& service, const String& name, Record& record);

// Hands every row from the cursor on to `receiver`.
void ReadRows(const Dataset& rows, vosk::InserterT<const Holdwell::CoPtrC<ZEPT::IProperties>&>& receiver);

} // namespace Requests
} // namespace KelmarThes
