# Dictionary look-ups and the list query builder (rules and window).
target_sources(kvarta_maintenance PRIVATE
  sqlliteral.h
  dictlookup.h dictlookup.cpp
  dictform.h dictform.cpp
  listbuilder.h listbuilder.cpp
  listbuilderwindow.h listbuilderwindow.cpp
)
target_link_libraries(kvarta_maintenance PUBLIC kvarta_widgets Qt6::PrintSupport)
