// The writer of the binary form of form files (the layout is documented beside the
// reader, vcl_reader.cpp).
//
// A component is written as its prefix, class name and name, then its published
// properties in the order of its class record, each where the stored rule says so
// (vcl_typinfo.h) or, with an ancestor, where its value differs from the ancestor's;
// then the properties its DefineProperties declares, in the order declared, each
// where hasData is true; then its children as GetChildren hands them over. A property
// without a setter is written only when it holds a persistent sub-object, whose own
// properties follow under dotted names ("Font.Name").
//
// Values: an enumeration as an identifier, a set as a set, an integer with registered
// identifiers as the identifier of its value where it has one, a narrow string as a
// string, a wide string always as a wide string (so that no character is lost), a
// component reference as the component's name (qualified by its owner's when it
// belongs to another root; a reference to a component without a name is not
// written), an event as the published method's name on the root (not written when
// the method is not published), a collection as a collection value.
#pragma once

#include "platform/vcl/vcl_filer.h"

#include <cstdint>
#include <vector>

namespace Vcl {

class TCollection;
struct TPropInfo;

class TWriter : public TFiler
{
public:
    // Writes through to the stream at once; bufSize is kept for the class library's
    // signature.
    explicit TWriter(TStream* stream, int bufSize = 4096);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;

    // ---- values ----
    void WriteBoolean(bool value);
    void WriteChar(char value);
    void WriteWideChar(char16_t value);
    // The smallest of the 8-, 16-, 32- and 64-bit forms that holds the value.
    void WriteInteger(std::int32_t value);
    void WriteInt64(std::int64_t value);
    void WriteFloat(double value); // extended
    void WriteSingle(float value);
    // Ten-thousandths as a 64-bit integer; EWriteError "Invalid property value" for a
    // value that has none.
    void WriteCurrency(double value);
    // A currency given as its ten-thousandths, exactly.
    void WriteCurrencyUnits(std::int64_t units);
    void WriteDate(double value);
    // A short string up to 255 bytes, else a long one.
    void WriteString(const AnsiString& value);
    void WriteWideString(const WideString& value);
    // "False", "True", "nil" and "Null" as those values.
    void WriteIdent(const AnsiString& ident);
    // Binary data: its count and its bytes.
    void WriteBinary(const void* data, std::int32_t count);
    void WriteListBegin();
    void WriteListEnd();
    void WriteValue(TValueType value);
    // A short string without type byte; a longer text is cut to 255 bytes.
    void WriteStr(const AnsiString& value);
    void Write(const void* buffer, std::int32_t count);

    // ---- objects ----
    void WriteSignature();
    void WritePrefix(TFilerFlags flags, int childPos);
    // The prefix, class name and name of an object. A class name of 240 bytes or more
    // takes a prefix even without flags, since its length byte would read as one.
    void WriteHeader_(TFilerFlags flags, int childPos, const AnsiString& className, const AnsiString& name);
    void WriteCollection(TCollection* collection);
    void WriteComponent(TComponent* component);
    void WriteRootComponent(TComponent* root);
    // The signature and the root, compared with the ancestor (an inherited form's
    // original) and its components of the same names.
    void WriteDescendent(TComponent* root, TComponent* ancestor);
    // What TComponent::WriteState does: prefix, names, properties and children.
    void WriteData(TComponent* instance);
    // The stored published properties, then the defined ones.
    void WriteProperties(TPersistent* instance);

    TComponent* RootAncestor() const noexcept { return m_rootAncestor; }
    std::int64_t Position();

private:
    void WriteProperty_(TPersistent* instance, const TPropInfo* prop);
    bool SameAsAncestor_(TPersistent* instance, const TPropInfo* prop);
    void WriteChild_(TComponent* child);
    AnsiString ReferenceName_(TComponent* component);
    AnsiString MethodNameOf_(const TMethod& method, TComponent* root);
    TComponent* FindAncestor_(TComponent* component);

    TComponent* m_rootAncestor = nullptr;
    TComponent* m_ancestorRoot = nullptr; // where the ancestors of the children are looked up
    AnsiString m_propPath;                // "Font." while a sub-object's properties are written
    std::vector<TComponent*> m_ancestorChildren;
    int m_childIndex = 0;
};

} // namespace Vcl
