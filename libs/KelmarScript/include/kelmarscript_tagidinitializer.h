// TagIDInitializer: lets the scripts of a block's segment decide on a list of tag
// IDs for that block. Do runs the segment's "OnInitializeTagID" script in VBScript
// with the block ("Block"), its document ("Document") and the caller's array
// ("tagIDArray"), which the script reads and changes in place.
//
// A block of no session, without a segment, or whose segment has no script for the
// event, runs nothing and leaves the processor as it was. An error in the script is
// shown in a message box titled "Error"; Do still returns normally, and what the
// script did to the array before the error stays. Once the run is over, the loaded
// code's "tagIDArray" is an empty array of its own: the caller's array may go as
// soon as Do returns.
#pragma once

#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <kelmardoc_block.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {
class Session;
}

namespace KelmarScript {

class TagIDInitializer
{
public:
    // An empty block is the assertion "!m_pBlock.IsEmpty()".
    explicit TagIDInitializer(Holdwell::AutoPtr<KelmarDoc::Block> block);

    // The array must live while Do runs; the script's changes are in it afterwards.
    void Do(vosk::ArrayT<Textura::StringT<char16_t>>& tagIDs);

    // The session of the block's document, which must be a persistent document (the
    // smart pointer's cast error otherwise).
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession();
    // The session's script processor; empty without a session.
    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetScriptProcessor();

private:
    Holdwell::AutoPtr<KelmarDoc::Block> m_pBlock;
};

} // namespace KelmarScript
