// How a picture is traced: its size, the samples in each pixel, the camera and the threads.
#pragma once

struct TraceOptions {
    int width = 640;
    int height = 480;
    int samples = 1;         // an samples x samples grid in each pixel
    bool eyeCamera = false;  // from the origin down -z, instead of the file's camera
    int threads = 0;         // 0 for every core
};
