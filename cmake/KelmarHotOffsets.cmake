# Where each hot-laid library's hot code starts within the 4 KB page (see kelmar_hot_layout).
# Written by scripts/hot-offsets from profiles of the hot paths; regenerate it together with
# the libraries' hot-functions.txt lists. Hot lines beyond the cache's ways, summed over the
# sets of the 5 profiled paths: 232.1 as profiled, 353.4 with every hot
# block at the page's start, 232.1 with these offsets. Profiles (rows):
#   bench_Askwell.BM_ReadSOAP.out:10000
#   bench_Askwell.BM_ReadMoskXML.out:10000
#   bench_KelmarDef.BM_ReadDefinitionFile.out:15600
#   bench_KelmarDef.BM_LoadDefinitionSet.out:25000
#   bench_KelmarDef.BM_LoadDefinitionTags.out:5000
set(KELMAR_HOT_OFFSET_Askwell 2240)
set(KELMAR_HOT_OFFSET_Chronel 704)
set(KELMAR_HOT_OFFSET_KelmarDB 192)
set(KELMAR_HOT_OFFSET_KelmarDef 1984)
set(KELMAR_HOT_OFFSET_KelmarDoc 2624)
set(KELMAR_HOT_OFFSET_Tablora 3456)
set(KELMAR_HOT_OFFSET_Textura 3008)
set(KELMAR_HOT_OFFSET_ZEPT 192)
set(KELMAR_HOT_OFFSET_platform_dataaccess 1024)
set(KELMAR_HOT_OFFSET_platform_xml 3008)
