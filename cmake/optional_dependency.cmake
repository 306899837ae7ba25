# Libraries the build can do without: one option, one pkg-config check and one compile definition
# each, made by kq_optional_dependency.

# Carries the KQ_HAVE_<NAME> definitions (0 or 1) to the code that must know what was built in.
add_library(kq_features INTERFACE)

# kq_optional_dependency(NAME "what it gives" "what is missing without it" MODULES...)
# Adds the option KQ_WITH_<NAME> (ON by default). When it is on, the pkg-config MODULES are required
# and become the target PkgConfig::KQ_<NAME>; when it is off, the configure output says what the
# build goes without. Either way KQ_HAVE_<NAME> is set to 1 or 0, in the caller's scope and as a
# compile definition on kq_features.
function(kq_optional_dependency name what without)
  option(KQ_WITH_${name} "Build with ${what}" ON)
  if(KQ_WITH_${name})
    pkg_check_modules(KQ_${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    set(have 1)
  else()
    message(STATUS "Building without ${name} (KQ_WITH_${name}=OFF): ${without}")
    set(have 0)
  endif()
  set(KQ_HAVE_${name} ${have} PARENT_SCOPE)
  target_compile_definitions(kq_features INTERFACE KQ_HAVE_${name}=${have})
endfunction()
