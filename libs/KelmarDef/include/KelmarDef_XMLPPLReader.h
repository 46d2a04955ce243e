// Reads path-panel masks from their XML form:
//
//   <kx:PathPanelMask xmlns:kx="x-schema:PathPanelMask-schema.xml">
//     <kx:Field TagIDPath="Title"/>
//     <kx:Separator Value=", "/>
//     <kx:Truncate MaxLength="20"><kx:Field TagIDPath="Date"/></kx:Truncate>
//   </kx:PathPanelMask>
//
// Terms are elements; a container holds its sub-expression as children; the
// operators are empty markers between their operands (kx:And, kx:Or,
// kx:Separator), and sibling terms without a marker glue. Inside kx:If the empty
// markers kx:ElseIf and kx:Else begin the next branch. Every element's node, the
// parents it may stand in and the attributes it reads are the table in the .cpp;
// what each node writes is its WriteXML.
//
// XMLPPLReaderImpl is the element handler: it serves as the current handler of any
// Markwell::XMLReaderWrapper, so a definition reader can hand it the stretch of its
// own document that holds a mask (root "kx:PathPanelMask" below a segment,
// "kx:Mask" below a compound title or virtual index term) and take the mask back
// when the handler's completion status turns 1 after an end tag. XMLPPLReader reads
// a whole mask document through a handler of its own.
//
// Outside input is bounded and checked: a mask of more than kMaxElements elements
// is refused (sibling terms nest to the right, so the tree would otherwise grow as
// deep as the document is long), and a mask the writer or an evaluation could not
// handle (an operator without its right operand, an empty kx:Group or kx:Wrap, an
// empty root) ends the reading with an error instead of being handed out.
#pragma once

#include <KelmarDef_PathPanelMaskExpressions.h>

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>

#include <vector>

namespace KelmarDef {
struct ISegment;
}

namespace KelmarDef::PathPanelMask {

class XMLPPLReaderImpl : public Markwell::XMLReaderImplBase
{
public:
    // The most elements one mask may hold below its root: about the nodes a mask
    // text may hold (the text parser refuses more than 256 operators and groups).
    static constexpr int kMaxElements = 512;

    // Bound to the reader that forwards the events; the reader is not owned.
    explicit XMLPPLReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLPPLReaderImpl() override;
    XMLPPLReaderImpl(const XMLPPLReaderImpl&) = delete;
    XMLPPLReaderImpl& operator=(const XMLPPLReaderImpl&) = delete;

    // The language the mask is for; the handler only keeps it for the front reader.
    unsigned long GetLanguage() const { return m_Language; }
    void SetLanguage(unsigned long language) { m_Language = language; }
    // The segment conditions are parsed against; null: no field check.
    void SetSegment(Holdwell::CoPtrC<ISegment> segment) { m_pSegment = segment; }
    // "kx:PathPanelMask" unless set.
    void SetRootElementName(const Textura::LightStringT<char16_t>& name) { m_RootElementName = name; }
    const Textura::StringT<char16_t>& GetRootElementName() const { return m_RootElementName; }

    // The content of the last root element that closed without error (not the
    // group that held it); empty before. A new root element empties it.
    ExpressionPtr GetExpression() const { return m_pResult; }
    // Back to status 0 with no element open; language, segment, root name and result stay.
    void Reset() override;
    // The node of the innermost open element of that exact name (empty for an
    // element that builds none); false, `node` untouched, when none is open.
    bool FindAncestorExpression(const Textura::StringT<char16_t>& name,
                                Holdwell::AutoPtrC<Expression>& node) const;

    void DoCharacters(const Markwell::XMLView&) override {}
    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    // "Left part of expression %s is invalid." and "MaxLength must be positive".
    [[noreturn]] void ErrBinaryExpressionLeft(const Textura::LightStringT<char16_t>& element) const;
    [[noreturn]] void ErrInvalidMaxLengthAttribute() const;

private:
    // An open element: its name, its kind (an index into the element table, or the
    // root) and the node it builds (containers and conditionals; for a chain of
    // conditionals the one its next content goes to).
    struct Token
    {
        Textura::StringT<char16_t> name;
        int kind;
        ExpressionPtr node;
    };

    void StartElement_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void EndElement_(const Markwell::XMLView& qName);
    ConditionExpressions::ExpressionPtr ParseCondition(const Textura::StringT<char16_t>& text,
                                                       bool inRepeatedGroup) const;

    std::vector<Token> m_Tokens;
    unsigned long m_Language;
    Holdwell::CoPtrC<ISegment> m_pSegment;
    ExpressionPtr m_pResult;
    Textura::StringT<char16_t> m_RootElementName;
    int m_nElements = 0;    // below the open root
    bool m_bFailed = false; // an element of the open root failed: it yields no mask
};

// A mask document in memory or in a file, read with the inherited Read operations;
// GetExpression is the mask after a read that succeeded.
class XMLPPLReader : public Markwell::XMLReaderWrapper
{
public:
    XMLPPLReader(unsigned long language, Holdwell::CoPtrC<ISegment> segment, bool threadSafe = false);
    ~XMLPPLReader() override;

    ExpressionPtr GetExpression() const;
    // The handler, to set another root name or language.
    XMLPPLReaderImpl& GetHandler() const;
};

} // namespace KelmarDef::PathPanelMask
