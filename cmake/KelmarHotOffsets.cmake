# Where each hot-laid library's hot code starts within the 4 KB page (see kelmar_hot_layout).
# Written by scripts/hot-offsets from profiles of the hot paths; regenerate it together with
# the libraries' hot-functions.txt lists. Hot lines beyond the cache's ways, summed over the
# sets of the 7 profiled paths: 261.3 with these offsets, 306.0 with every hot block at the
# page's start. The search's own best (231.9: Askwell 1664, Chronel 512, Textura 4032, ZEPT 2880,
# platform_xml 1856) and two dozen other tables were built and their I1 misses counted
# (callgrind --cache-sim) on every path they touch; these missed least over all of them. The
# model counts the hot lines that fall into a set, not the order they run in: the SOAP reader
# makes its rows in batches, whose sets overflow in the count and hardly miss. Profiles (rows):
#   bench_Askwell.BM_ReadSOAP.out:10000
#   bench_Askwell.BM_ReadMoskXML.out:10000
#   bench_Askwell.BM_WriteSOAP.out:10000
#   bench_Askwell.BM_WriteMoskXML.out:10000
#   bench_KelmarDef.BM_ReadDefinitionFile.out:15600
#   bench_KelmarDef.BM_LoadDefinitionSet.out:25000
#   bench_KelmarDef.BM_LoadDefinitionTags.out:5000
set(KELMAR_HOT_OFFSET_Askwell 576)
set(KELMAR_HOT_OFFSET_Chronel 576)
set(KELMAR_HOT_OFFSET_Textura 3712)
set(KELMAR_HOT_OFFSET_ZEPT 2880)
set(KELMAR_HOT_OFFSET_platform_xml 1536)
# No offset for KelmarDB, KelmarDef, KelmarDoc, Tablora, platform_dataaccess (no profiled
# path runs them, or they are left in place): their code stays where the linker puts it.
