/*
 * Implements a document definition that answers through its root block definition and keeps the
 * tables of its set in step with itself. SetDefinitionSet enters the document and its block
 * definitions into a set or takes them out again, and SetRootBlockDef swaps the root in those
 * tables while a set is attached. Setting the root also gives the root segment's SQL table a
 * document-key column, so the table name and the root's segment have to be in place before it.
 * GetSQLColumnList turns tag IDs into qualified column names.
 */
#include "KelmarDef_DefinitionSetImpl.h"
#include "KelmarDef_Ordinal.h"
#include "KelmarDef_SegmentImpl.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_SqlDest.h>

#include <vector>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// A document definition: its root block definition, which answers its ID and
// labels, the SQL table of its documents and the set it is attached to. While
// attached, the set's tables hold it and its block definitions. Built on one thread
// by a reader (SQL table, root, set), read-only afterwards.
class DocumentDefImpl : public Holdwell::UnknownImplBase, public IDocumentDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit DocumentDefImpl(bool threadSafe) : m_bThreadSafe(threadSafe) {}

    // The ID, the labels and CompareID go straight to the root, so they need one to be set;
    // HasRootBlockDef tells whether it is.
    String GetID() const override { return m_pRoot->GetID(); }
    String GetDisplayLabel(LCID language) const override { return m_pRoot->GetDisplayLabel(language); }
    String GetSqlDest() const override { return m_SqlDest; }
    bool ContainsSegment(const LightString& segmentID) const override
    {
        Holdwell::CoPtrC<ISegment> found;
        return FindSegment(segmentID, found);
    }
    Holdwell::CoPtr<IBlockDef> GetRootBlockDef() override { return m_pRoot; }
    Holdwell::CoPtrC<IBlockDef> GetRootBlockDef() const override { return m_pRoot; }
    int CompareID(const LightString& id) const override { return m_pRoot->CompareID(id); }
    bool ContainsBlockDef(const LightString& id) const override
    {
        for (const auto& blockDef : BlockDefs())
            if (blockDef->CompareID(id) == 0)
                return true;
        return false;
    }
    bool FindSegment(const LightString& segmentID, Holdwell::CoPtrC<ISegment>& out) const override
    {
        for (const auto& blockDef : BlockDefs()) {
            Holdwell::CoPtrC<ISegment> segment = Holdwell::CoPtrC<IBlockDef>(blockDef)->GetSegment();
            // Segment IDs are compared without folding case first, whereas ContainsBlockDef leaves
            // the comparison to the block definition, which folds case in this library's own
            // class.
            if (!segment.IsNull() && Private::OrdinalCompare(segment->GetID(), segmentID) == 0) {
                out = segment;
                return true;
            }
        }
        // A miss clears the caller's pointer, so a segment from an earlier search is not left in
        // it.
        out = Holdwell::CoPtrC<ISegment>();
        return false;
    }
    bool HasRootBlockDef() const override { return !m_pRoot.IsNull(); }
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const override
    {
        return Holdwell::CoPtrC<IDefinitionSet>(m_pSet, true);
    }
    void SetDefinitionSet(IDefinitionSet* set) override
    {
        // Setting the same set again must not take the document out of the tables and enter it
        // anew.
        if (set == m_pSet)
            return;
        // Leave works on m_pSet and so has to run before the new set is stored, Enter after it. A
        // null set only detaches.
        if (m_pSet)
            Leave();
        m_pSet = set;
        if (m_pSet)
            Enter();
    }
    void SetRootBlockDef(Holdwell::CoPtr<IBlockDef> root) override
    {
        // Fails as a null pointer before anything changes.
        (void)root->GetID();
        // The old root has to be taken out while m_pRoot still names it. Only block definitions
        // are exchanged here; the document's own entry in the set is not touched.
        if (m_pSet && !m_pRoot.IsNull())
            DefinitionSetImpl::From(m_pSet)->RemoveBlockDef_(m_pRoot.Get());
        m_pRoot = std::move(root);
        if (m_pSet)
            DefinitionSetImpl::From(m_pSet)->InsertBlockDef_(m_pRoot);
        EnsureDocKeyColumn();
    }
    // Changes the name alone. The key column is ensured only when a root is set, for the table
    // name known at that moment.
    void SetSqlDest(const String& table) override { m_SqlDest = table; }
    String GetSQLColumnList(vosk::IteratorT_<String> tagIDs, const String& table) const override
    {
        const Holdwell::CoPtrC<IBlockDef> root = m_pRoot;
        const Holdwell::CoPtrC<ISegment> constSegment = root->GetSegment();
        // The segment's look-ups are not const; they change nothing.
        ISegment* segment = const_cast<ISegment*>(constSegment.operator->());
        // An empty table argument means the document's own table. With "DOCS" as that table and
        // tags stored in its columns TITLE and DT, the result is "DOCS.TITLE, DOCS.DT", in the
        // order of the tag IDs.
        const String tableName = table.IsEmpty() ? m_SqlDest : table;
        String result;
        for (; !tagIDs.AtEnd(); tagIDs.Next()) {
            const String tagID = tagIDs.c_At();
            Holdwell::AutoPtr<FieldDef> fieldDef;
            // A tag the root segment does not know ends the whole call with an error, unlike a
            // known tag without a column in the wanted table, which is left out silently.
            if (!segment->FindFieldDef(tagID, fieldDef))
                Faulter::ThrowException(u"Could not find field definition with type %s.", tagID.SQuote());
            for (auto it = fieldDef->GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
                const Holdwell::AutoPtr<SqlDest> dest = it.c_At();
                if (Private::OrdinalCompare(dest->GetTableName(), tableName) != 0)
                    continue;
                if (!result.IsEmpty())
                    result += u", ";
                result += dest->GetTableName();
                result += u".";
                result += dest->GetColumnName();
                // One column for each tag ID: the first destination in the wanted table is taken
                // and later ones in the same table are passed over.
                break;
            }
        }
        return result;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IDocumentDef>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    // The block definitions of the document: for now its root alone.
    std::vector<Holdwell::CoPtr<IBlockDef>> BlockDefs() const
    {
        std::vector<Holdwell::CoPtr<IBlockDef>> result;
        if (!m_pRoot.IsNull())
            result.push_back(m_pRoot);
        return result;
    }
    Holdwell::CoPtr<IDocumentDef> Self()
    {
        return Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(this), true);
    }
    // The root segment's destination table of this definition's SQL table keeps its
    // document key in a column: "DOCKEY" unless one is named already.
    void EnsureDocKeyColumn()
    {
        const Holdwell::CoPtr<ISegment> segment = m_pRoot->GetSegment();
        if (segment.IsNull())
            return;
        Holdwell::AutoPtr<SqlDestTable> table;
        if (segment->FindSqlDestTable(m_SqlDest, table)) {
            if (table->GetDocKeyColumn().IsEmpty())
                table->SetDocKeyColumn_(String(u"DOCKEY"));
            return;
        }
        void* impl = nullptr;
        // The table does not exist yet, and creating it takes the implementation class, not the
        // interface. A segment that does not answer this ID is left without the table. The
        // reference QueryInterface adds is taken over by the owned pointer and released at the end
        // of the block.
        if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) == S_OK && impl) {
            const Holdwell::CoPtr<SegmentImpl> owned(static_cast<SegmentImpl*>(impl));
            owned->MergeSqlDestTable_(m_SqlDest, String(u"DOCKEY"), String(), String(), String(), String());
        }
    }
    void Leave()
    {
        DefinitionSetImpl* set = DefinitionSetImpl::From(m_pSet);
        // The reverse of Enter: block definitions go first and the document last, so the tables do
        // not hold its block definitions without the document.
        for (const auto& blockDef : BlockDefs())
            set->RemoveBlockDef_(blockDef.Get());
        set->RemoveDocumentDef_(this);
    }
    void Enter()
    {
        DefinitionSetImpl* set = DefinitionSetImpl::From(m_pSet);
        set->InsertDocumentDef_(Self());
        for (const auto& blockDef : BlockDefs())
            set->InsertBlockDef_(blockDef);
    }

    [[maybe_unused]] bool m_bThreadSafe;
    // Not owned: the set holds its document definitions.
    IDefinitionSet* m_pSet = nullptr;
    Holdwell::CoPtr<IBlockDef> m_pRoot;
    String m_SqlDest;
};

} // namespace

Holdwell::CoPtr<IDocumentDef> CreateDocumentDef(bool threadSafe)
{
    const Holdwell::CoPtr<DocumentDefImpl> def(new Holdwell::UnknownImplT<DocumentDefImpl>(threadSafe));
    return Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(def.Get()), true);
}

} // namespace KelmarDef
