# Gathers the seed corpora of the text, qmap, ini and video targets, and the kept cases of
# the iso target (cmake -P):
# DEMO the demo title, SOURCE fuzz/seeds, TESTDATA the video tests' files, OUT the corpora.
file(MAKE_DIRECTORY ${OUT}/text ${OUT}/qmap ${OUT}/ini ${OUT}/video ${OUT}/iso)

# The demo title's text panels, question map and configuration file.
file(GLOB texts ${DEMO}/txtfiles/*.txt)
foreach(f ${texts})
  get_filename_component(name ${f} NAME)
  if(name STREQUAL "QMap.txt")
    file(COPY ${f} DESTINATION ${OUT}/qmap)
  else()
    file(COPY ${f} DESTINATION ${OUT}/text)
  endif()
endforeach()
file(COPY ${DEMO}/velmor.INI DESTINATION ${OUT}/ini)

# The damaged videos the video library's tests play.
file(GLOB videos ${TESTDATA}/*.avi)
if(videos)
  file(COPY ${videos} DESTINATION ${OUT}/video)
endif()

# Hand-written cases kept with the targets, and fuzz findings kept as regression seeds.
foreach(t text qmap ini video iso)
  if(IS_DIRECTORY ${SOURCE}/${t})
    file(GLOB extra ${SOURCE}/${t}/*)
    if(extra)
      file(COPY ${extra} DESTINATION ${OUT}/${t})
    endif()
  endif()
endforeach()
