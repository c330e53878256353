zantrel_logic_test(resistor_logic_test
    ${CMAKE_CURRENT_LIST_DIR}/resistor_bands_test.cpp
)

zantrel_page_test(resistor_page_test
    ${CMAKE_CURRENT_LIST_DIR}/color_resister_page_test.cpp
)
