// Loading a movie: reading the KQV file, loading what its objects name into the image, 2D
// animation, KQB and model slots and its sounds into the movie sound slots, and starting it.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Replaces the movie (stopping the current one and giving back its image entries) by the file
// `fileName` (cp932, through the file system) and starts it once, without looping. A file that
// cannot be opened shows its message and requests a stop; one that is not a KQV file leaves the
// default movie with no movie playing; a refused version shows its message and plays the default
// movie.
void LoadMovie(AppState& app, std::string_view fileName);

// Loads each object's resource into the slot of its own index in the table of its kind. An index
// beyond that table loads nothing (a model object reports the slot operation's over-maximum message).
// The image entries taken meanwhile (also by the models' importers) belong to the movie.
void LoadMovieResources(AppState& app);

}  // namespace kq
