// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up: the game's window and context and the default audio
// device, one cleared frame shown, then exit. bench/startup.sh times the game
// against it.
#include <cstdio>
#include <sys/resource.h>

#include <GL/glew.h>
#include <SFML/Audio/Listener.hpp>
#include <SFML/Window.hpp>

int main()
{
    sf::ContextSettings settings;
    settings.depthBits = 24;
    settings.stencilBits = 8;
    settings.antialiasingLevel = 4;
    settings.majorVersion = 3;
    settings.minorVersion = 3;
    sf::Window window(sf::VideoMode(1000, 500, 32), "Quorrel", 7, settings);
    glewInit();
    sf::Listener::setGlobalVolume(100.0f);  // opens the default audio device
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.display();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
