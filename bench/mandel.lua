-- Benchmark: complex arithmetic, the Mandelbrot set on 400 x 300 points
-- (complex numbers as two numbers; the same points, steps and test).
local total = 0
for j = 0, 299 do
  local y = (j - 150) / 128
  for i = 0, 399 do
    local x = (i - 272) / 128
    local zr, zi = 0.0, 0.0
    local n = 0
    while n < 200 and math.sqrt(zr * zr + zi * zi) <= 2 do
      zr, zi = zr * zr - zi * zi + x, zr * zi + zi * zr + y
      n = n + 1
    end
    total = total + n
  end
end
print(total)
