// The names of the elements and attributes of blocks and fields in the document XML
// format, which its readers and writers share. Each is measured once: a writer
// naming an element by one of them hands its length along instead of counting the
// literal's units at every element.
#pragma once

#include <markwell_xmlcontenthandler.h>

namespace KelmarDoc::Private {

inline const Markwell::XMLView kXMLBlock(u"kx:Block");
inline const Markwell::XMLView kXMLDocument(u"kx:Document");
inline const Markwell::XMLView kXMLField(u"kx:Field");
inline const Markwell::XMLView kXMLOwnerHistory(u"kx:OwnerHistory");
inline const Markwell::XMLView kXMLOwnerHistoryItem(u"kx:OwnerHistoryItem");

inline const Markwell::XMLView kXMLBrokenLink(u"BrokenLink");
inline const Markwell::XMLView kXMLChangeDate(u"ChangeDate");
inline const Markwell::XMLView kXMLChangerID(u"ChangerID");
inline const Markwell::XMLView kXMLCreationDate(u"CreationDate");
inline const Markwell::XMLView kXMLCreatorID(u"CreatorID");
inline const Markwell::XMLView kXMLFieldsCount(u"FieldsCount");
inline const Markwell::XMLView kXMLOwnerID(u"OwnerID");
inline const Markwell::XMLView kXMLType(u"Type");
inline const Markwell::XMLView kXMLValue(u"Value");

} // namespace KelmarDoc::Private
