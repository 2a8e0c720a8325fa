-- Benchmark: integer division and remainder: the digits of numbers and
-- greatest common divisors.
local sum = 0
for i = 1, 300000 do
  local n = i * 6007
  while n > 0 do
    sum = sum + n % 10
    n = n // 10
  end
  local a, b = i, 360360
  while b > 0 do
    a, b = b, a % b
  end
  sum = sum + a
end
print(sum)
