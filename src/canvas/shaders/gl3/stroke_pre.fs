// The depth pre-pass writes no colour.

void main()
{
}
