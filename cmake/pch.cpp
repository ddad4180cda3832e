// Translation unit for the shared precompiled header.
