// XSLT 1.0 on libxslt, shaped after the XSL processor of the original platform:
// a compiled stylesheet, string and number parameters, and the result as text,
// as bytes in the stylesheet's output encoding, or as a file. The extension
// function msxsl:node-set (namespace "urn:schemas-microsoft-com:xslt") is there.
//
// Safety: the stylesheet may read local files (xsl:import, xsl:include,
// document()) but nothing from the network, and may write nothing; documents it
// reads load no DTD or external entity. A stylesheet that fails or stops
// (xsl:message terminate="yes") raises XmlError with libxslt's messages, and an
// output file is written only after a successful transformation.
#pragma once

#include "platform/xmldom.h"
#include "platform/xmlerror.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::xml {

class XslTransformer
{
public:
    // The stylesheet is the user's own: with allowExternals it may also load its
    // DTD and external entities from local files. Compile errors raise XmlError.
    static XslTransformer FromFile(std::u16string_view path, const LoadOptions& options = {});
    static XslTransformer FromText(std::u16string_view stylesheet, const LoadOptions& options = {});
    // The document is copied. Load it with LoadOptions::preserveWhiteSpace, or
    // white space in xsl:text is gone before the stylesheet sees it.
    static XslTransformer FromDocument(const Document& stylesheet);

    // A parameter set again under the same name replaces the value.
    void SetStringParameter(std::u16string_view name, std::u16string_view value);
    void SetNumberParameter(std::u16string_view name, double value);
    void ClearParameters();

    std::u16string TransformToText(const Document& input) const;
    std::string TransformToBytes(const Document& input) const;
    void TransformToFile(const Document& input, std::u16string_view path) const;

    // The output encoding the stylesheet names, "UTF-8" when it names none.
    std::u16string OutputEncoding() const;

    struct Compiled;

private:
    explicit XslTransformer(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}
    std::string Run(const Document& input) const;
    void SetParameter(std::u16string_view name, std::variant<std::u16string, double> value);

    std::shared_ptr<const Compiled> m_compiled;
    std::vector<std::pair<std::string, std::variant<std::u16string, double>>> m_parameters;
};

} // namespace platform::xml
