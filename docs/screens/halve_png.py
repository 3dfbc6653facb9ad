# Halves (or crops) a PNG without PIL: pixels come from ImageMagick's `convert FILE.png ppm:-`.
# usage: halve_png.py half SRC DST | halve_png.py crop SRC DST X Y W H
import subprocess, sys, zlib, struct
def read(path):
    d = subprocess.run(['convert', path, 'ppm:-'], capture_output=True, check=True).stdout
    parts = d.split(maxsplit=4)
    assert parts[0] == b'P6'
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][:w*h*3]
def write(path, w, h, rgb):
    raw = b''.join(b'\x00' + rgb[y*w*3:(y+1)*w*3] for y in range(h))
    def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
def crop(src, dst, x, y, cw, ch):
    w, h, p = read(src)
    out = bytearray()
    for yy in range(y, y+ch): out += p[(yy*w+x)*3:(yy*w+x+cw)*3]
    write(dst, cw, ch, bytes(out))
def half(src, dst):
    w, h, p = read(src)
    W, H = w//2, h//2
    out = bytearray(W*H*3)
    for Y in range(H):
        r0 = (2*Y)*w*3; r1 = (2*Y+1)*w*3
        for X in range(W):
            i = X*6
            for c in range(3):
                out[(Y*W+X)*3+c] = (p[r0+i+c] + p[r0+i+3+c] + p[r1+i+c] + p[r1+i+3+c]) // 4
    write(dst, W, H, bytes(out))
if __name__ == '__main__':
    if sys.argv[1] == 'crop': crop(sys.argv[2], sys.argv[3], *map(int, sys.argv[4:8]))
    else: half(sys.argv[2], sys.argv[3])
