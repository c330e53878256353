target_sources(zantrel_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/resistor_bands.cpp ${CMAKE_CURRENT_LIST_DIR}/resistor_bands.h
)

target_sources(zantrel_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/color_resister_page.cpp ${CMAKE_CURRENT_LIST_DIR}/color_resister_page.h
    ${CMAKE_CURRENT_LIST_DIR}/resistor_drawing.cpp ${CMAKE_CURRENT_LIST_DIR}/resistor_drawing.h
)
