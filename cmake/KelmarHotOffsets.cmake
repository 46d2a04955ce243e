# Where each hot-laid library's hot code starts within the 4 KB page (see kelmar_hot_layout).
# Written by scripts/hot-offsets from profiles of the hot paths; regenerate it together with
# the libraries' hot-functions.txt lists. Hot lines beyond the cache's ways, summed over the
# sets of the 7 profiled paths: 239.0 with the offsets before, 268.4 with every hot block at
# the page's start, 198.3 with these. The search's own best (196.3: Askwell 3712, Chronel 384,
# Textura 2432, ZEPT 640, platform_xml 1536) and thirty tables around it were built and
# their I1 misses counted (callgrind --cache-sim) on the reads, most also on a definition
# load, and the closest fourteen on every path; these missed least over all of them. The
# model counts the hot lines that fall into a set, not the order they run in: tables a few
# lines apart in its count missed 121 K to 265 K on the MoskXML read. Profiles (rows):
#   bench_Askwell.BM_ReadSOAP.out:10000
#   bench_Askwell.BM_ReadMoskXML.out:10000
#   bench_Askwell.BM_WriteSOAP.out:10000
#   bench_Askwell.BM_WriteMoskXML.out:10000
#   bench_KelmarDef.BM_ReadDefinitionFile.out:15600
#   bench_KelmarDef.BM_LoadDefinitionSet.out:25000
#   bench_KelmarDef.BM_LoadDefinitionTags.out:5000
set(KELMAR_HOT_OFFSET_Askwell 3776)
set(KELMAR_HOT_OFFSET_Chronel 448)
set(KELMAR_HOT_OFFSET_Textura 2432)
set(KELMAR_HOT_OFFSET_ZEPT 640)
set(KELMAR_HOT_OFFSET_platform_xml 1536)
# KelmarDef's hot code starts where the linker had put it when the definition reads missed
# least (64 bytes into the page); without an offset it moved with the size of everything
# laid out before the code, and an edit anywhere in the library moved the reads' misses.
set(KELMAR_HOT_OFFSET_KelmarDef 64)
# No offset for KelmarDB, KelmarDoc, Tablora, platform_dataaccess (no profiled path runs
# them, or they are left in place): their code stays where the linker puts it.
