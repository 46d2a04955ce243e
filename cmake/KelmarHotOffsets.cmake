# Where each hot-laid library's hot code starts within the 4 KB page (see kelmar_hot_layout).
# Written by scripts/hot-offsets from profiles of the hot paths; regenerate it together with
# the libraries' hot-functions.txt lists. Hot lines beyond the cache's ways, summed over the
# sets of the 7 profiled paths: 334.7 as profiled, 410.5 with every hot
# block at the page's start, 270.5 with these offsets. Profiles (rows):
#   bench_Askwell.BM_ReadSOAP.out:10000
#   bench_Askwell.BM_ReadMoskXML.out:10000
#   bench_Askwell.BM_WriteSOAP.out:10000
#   bench_Askwell.BM_WriteMoskXML.out:10000
#   bench_KelmarDef.BM_ReadDefinitionFile.out:15600
#   bench_KelmarDef.BM_LoadDefinitionSet.out:25000
#   bench_KelmarDef.BM_LoadDefinitionTags.out:5000
set(KELMAR_HOT_OFFSET_Askwell 3008)
set(KELMAR_HOT_OFFSET_Chronel 576)
set(KELMAR_HOT_OFFSET_Textura 3712)
set(KELMAR_HOT_OFFSET_ZEPT 1664)
set(KELMAR_HOT_OFFSET_platform_xml 3328)
# No offset for KelmarDB, KelmarDef, KelmarDoc, Tablora, platform_dataaccess (no profiled
# path runs them, or they are left in place): their code stays where the linker puts it.
# (The figures above were taken while KelmarDef still had an offset.)
