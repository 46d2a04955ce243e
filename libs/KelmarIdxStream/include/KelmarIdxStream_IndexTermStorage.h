// Term storages: where a term inserter puts every term it lets through. One storage
// writes each term at once into the lists of an open index (CreateIndexTermStorage);
// the bulk build collects them in sort files instead. Both keep the same contract:
//
//   - AddTerm stores the term in the source's index section; a ttAlphaNum section
//     with child nodes gets it a second time, in its first child section.
//   - A term is its section, its value (split at the section's hierarchical
//     delimiter into a chain of nested descriptors) and its term type; where it
//     occurs is the source's document, block, term path, adjacency and reliability.
//   - An empty value, or one of blanks only, is ignored.
//   - With a checkup index, terms that index already holds are left out (the flags
//     below say which).
//
// The inserter hands the same source object back with new values for later terms,
// so a storage takes what it needs of a term during the call. Failures are
// exceptions; what a failed call wrote is undone by the caller's transaction.
#pragma once

#include "KelmarIdxStream_Identities.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_IndexInterfaces.h>
#include <kelmardoc_indexterms.h>

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace KelmarIdxStream {

struct IIndexTermStorage : public IUnknown
{
    virtual void AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source) = 0;
    // The index the terms are for; set before the first term.
    virtual void SetIndex(const Holdwell::CoPtr<Index>& index) = 0;
    // A second index to check terms against while candidates are built; an empty
    // pointer switches the check off.
    virtual void SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index) = 0;
    // With a checkup index: only sections that allow the check against candidates
    // store terms at all (default false).
    virtual void SetCheckupAllowedIndexSectionsOnly(bool allowedOnly) = 0;
    // With a checkup index: leave out only terms it holds as reliable (default true);
    // off, any term it holds is left out.
    virtual void SetCheckupReliableDescriptorsOnly(bool reliableOnly) = 0;

protected:
    ~IIndexTermStorage() = default;
};

using IndexTermStoragePtr = Holdwell::CoPtr<IIndexTermStorage>;

// A new storage that writes into an open index, with no index yet and the default
// checkup flags.
IndexTermStoragePtr CreateIndexTermStorage();

} // namespace KelmarIdxStream
